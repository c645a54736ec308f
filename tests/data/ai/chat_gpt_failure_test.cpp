/*
 * Checks how an HTTP status and the error value of an answer are turned into the sentence shown to
 * the user. Each case gives one pair to chatGptFailure() and compares the message. Either the
 * status or the code can settle it, and what matches neither gets the general sentence.
 */
#include "data/ai/chat_gpt_failure.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

const QString kLimit = "Dosegnut je ograničenje ili potrošnja ChatGPT plana nije dostupna. Provjeri ChatGPT postavke "
                       "potrošnje ili koristi ručni prijenos.";
const QString kExpired = "Prijava je istekla ili opozvana. Ponovno poveži ChatGPT račun.";
const QString kDenied = "Ovaj račun ili aplikacija nema odobren pristup automatskom generiranju. Koristi ručni prijenos.";
const QString kGeneric = "ChatGPT nije dovršio zahtjev. Pokušaj ponovno ili koristi ručni prijenos.";

struct FailureCase {
    const char* name;
    int status;
    // Null when there is no error value, an object with code and type, or a bare string, as OAuth
    // errors are.
    Json error;
    QString message;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ChatGptFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ChatGptFailure, MapsStatusAndCode) {
    EXPECT_EQ(chatGptFailure(GetParam().status, GetParam().error).message(), GetParam().message);
}

// The type counts when the code is null, but not beside another code: with code "other" the type
// "invalid_grant" is passed over and the general sentence comes out. Status 201 gets that sentence
// too.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChatGptFailure,
    testing::Values(FailureCase{"status429", 429, Json(), kLimit},
                    FailureCase{"rateLimitCode", 400, Json{{"code", "rate_limit_exceeded"}}, kLimit},
                    FailureCase{"sharingTypeWhenCodeNull", 400,
                                Json{{"code", nullptr}, {"type", "subscription_sharing_usage_unavailable"}}, kLimit},
                    FailureCase{"status401", 401, Json(), kExpired},
                    FailureCase{"oauthInvalidGrant", 400, Json("invalid_grant"), kExpired},
                    FailureCase{"status403", 403, Json(), kDenied},
                    FailureCase{"accessDeniedCode", 400, Json{{"code", "access_denied"}}, kDenied},
                    FailureCase{"codeWinsOverType", 400, Json{{"code", "other"}, {"type", "invalid_grant"}}, kGeneric},
                    FailureCase{"status500", 500, Json(), kGeneric},
                    FailureCase{"status201", 201, Json(), kGeneric}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
