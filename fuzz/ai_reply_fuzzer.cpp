// Outside text into the AI page's two readers: the check of a model's reply to the card request
// (pasted or loaded by the user, or sent by the service) and the AI draft file of the library.
//
// The first byte chooses: bit 0 clear, the rest is a reply (as UTF-8 text) to a fixed request;
// set, the rest is a draft file. Either reader may refuse with a FormatError; anything else that
// leaves it is reported.
#include "ai_samples.h"
#include "domain/format_error.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] & 1) {
        AiCardsProject project;
        try {
            project = AiCardsProject::decode(bytes);
        } catch (const FormatError&) {
            return 0;
        }
        // A draft that was read is saved again and reads back the same.
        if (!(AiCardsProject::decode(project.encode()) == project)) __builtin_trap();
    } else {
        try {
            const ChatGptCardResult result = ai_samples::request().parse(QString::fromUtf8(bytes));
            if (result.drafts.isEmpty()) __builtin_trap();  // a reply with no card is refused
        } catch (const FormatError&) {
        }
    }
    return 0;
}
