/*
 * Turns an HTTP status into a message for the user and carries both. Being a FormatError, it can
 * be shown like any other, while callers that must react to a 401 read the code.
 */
#include "data/ai/gemini_service_exception.h"

// The base is built before statusCode_ is set, so messageFor gets the code as an argument.
GeminiServiceException::GeminiServiceException(int statusCode)
    : FormatError(messageFor(statusCode)), statusCode_(statusCode) {}

QString GeminiServiceException::messageFor(int statusCode) {
    switch (statusCode) {
    case 400: return QStringLiteral("Gemini nije prihvatio zahtjev. Provjeri model i veličinu gradiva.");
    case 401: return QStringLiteral("Google prijava je istekla. Ponovno poveži račun.");
    case 403:
        return QStringLiteral(
            "Google račun nema pristup Gemini API-ju ili projektu aplikacije. Provjeri dopuštenja i "
            "dostupnost usluge. Ručni prijenos ostaje dostupan.");
    case 404:
        return QStringLiteral(
            "Odabrani Gemini model trenutačno nije dostupan za generiranje. Provjeri dostupnost i "
            "odaberi drugi model ili koristi ručni prijenos.");
    case 429: return QStringLiteral("Dosegnuta je Gemini API kvota. Pokušaj poslije ili koristi ručni prijenos.");
    // Covers server errors such as 500 and 503, and every status not named above.
    default: return QStringLiteral("Gemini trenutačno nije dostupan. Pokušaj ponovno ili koristi ručni prijenos.");
    }
}
