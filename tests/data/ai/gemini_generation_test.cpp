/*
 * Checks what a Gemini generation sends, when it is refused and how its reply is turned into text.
 * The first tests go through the connection: sign in, set the fake service's answer or status,
 * generate, then look at the request and at the state left behind. The last one hands answers
 * straight to parseGeminiResponse and needs no connection. Both kinds build their replies with
 * answerWith.
 */
#include "gemini_connection_fixture.h"

namespace {

const QString kModel = QStringLiteral("models/gemini-2.5-flash");
// The path contains the model's full name including its models/ prefix, so it has to change
// together with kModel.
const QString kPath = QStringLiteral("/v1beta/models/gemini-2.5-flash:generateContent");

// An answer with a single candidate. The parts can be any JSON value, which lets a case pass a
// plain string where an array belongs.
Json answerWith(Json parts, const char* finish = "STOP") {
    return Json{{"candidates", Json::array({Json{{"content", Json{{"parts", std::move(parts)}}}, {"finishReason", finish}}})}};
}

}  // namespace

TEST_F(GeminiConnectionTest, GenerationAsksForJsonAndGivesTheRepliesText) {
    signIn();
    // The reply is cut in the middle of its JSON. The two parts must be joined with nothing
    // between them to give [{"q":1}].
    service.generation = answerWith(Json::array({Json{{"text", "[{\"q\":"}}, Json{{"text", "1}]"}}}));
    const int before = notifications;
    EXPECT_EQ(resultOf(connection->generate(QString::fromUtf16(u"Gradivo č"), "Upute", kModel)), "[{\"q\":1}]");
    // Compared as text and not as parsed JSON, so the order of the keys and the unescaped č count
    // too. The first argument of generate() becomes the user's content and the second the system
    // instruction.
    EXPECT_EQ(QString::fromUtf8(service.lastBody(kPath)),
              QString::fromUtf16(u"{\"systemInstruction\":{\"parts\":[{\"text\":\"Upute\"}]},"
                                 u"\"contents\":[{\"role\":\"user\",\"parts\":[{\"text\":\"Gradivo č\"}]}],"
                                 u"\"generationConfig\":{\"responseMimeType\":\"application/json\"}}"));
    EXPECT_EQ(service.lastHeader(kPath, "Authorization"), "Bearer g-access-1");
    EXPECT_EQ(service.lastHeader(kPath, "x-goog-user-project"), "veltrimo-test");
    EXPECT_EQ(service.lastHeader(kPath, "Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(notifications, before) << "a generation changes nothing the panel shows";
}

TEST_F(GeminiConnectionTest, GenerationNeedsASignInAndAListedModel) {
    const QString refused = "Poveži Google račun i provjeri dostupnost modela.";
    // Not signed in yet. The two calls after the sign-in fail for other reasons: a model that is
    // not in the list, and a listed one named without its models/ prefix.
    EXPECT_EQ(failureOf(connection->generate("x", "y", kModel)), refused);
    signIn();
    EXPECT_EQ(failureOf(connection->generate("x", "y", "models/gemini-unlisted")), refused);
    EXPECT_EQ(failureOf(connection->generate("x", "y", "gemini-2.5-flash")), refused);
    // The refusals happen locally, before any request goes out.
    EXPECT_EQ(service.requestsTo(kPath), 0);
}

TEST_F(GeminiConnectionTest, A401DuringGenerationSignsOut) {
    signIn();
    service.generationStatus = 401;
    // Read after the sign-in, so the one extra notification belongs to the sign-out, which clears
    // the email and the models together.
    const int before = notifications;
    EXPECT_EQ(failureOf(connection->generate("x", "y", kModel)), "Google prijava je istekla. Ponovno poveži račun.");
    EXPECT_FALSE(connection->email());
    EXPECT_TRUE(connection->models().isEmpty());
    EXPECT_EQ(notifications, before + 1);
}

TEST_F(GeminiConnectionTest, OtherRefusalsOfTheGenerationKeepTheSignIn) {
    signIn();
    // One sign-in has to last through all five rounds, so a status that signed the user out would
    // also fail the rounds after it. A 403 is kept here, while a 401 is not.
    for (const int status : {400, 403, 404, 429, 500}) {
        SCOPED_TRACE(status);
        service.generationStatus = status;
        EXPECT_EQ(failureOf(connection->generate("x", "y", kModel)), GeminiServiceException::messageFor(status));
        EXPECT_TRUE(connection->canGenerate());
    }
}

TEST(GeminiResponse, TheRepliesTextAndItsRules) {
    const QString blocked = "Gemini nije izradio kartice za ovaj sadržaj.";
    const QString empty = "Gemini je vratio prazan odgovor.";
    const QString unfinished =
        "Gemini nije dovršio odgovor. Smanji opseg gradiva ili broj kartica. Postojeći nacrti su sačuvani.";
    const QString invalid = "Gemini je vratio neispravan odgovor.";
    const QString blankOrLarge = "Gemini je vratio prazan ili prevelik odgovor.";
    const Json text1 = Json::array({Json{{"text", "[1]"}}});
    Json withFeedback = answerWith(text1);
    // The candidate still holds good text, so the case shows that a block reason outweighs it.
    withFeedback["promptFeedback"] = Json{{"blockReason", "SAFETY"}};
    Json nullReason = answerWith(text1);
    // A reason that is null counts as no reason, just like feedback without the field.
    nullReason["promptFeedback"] = Json{{"blockReason", nullptr}};
    Json noReason = answerWith(text1);
    noReason["promptFeedback"] = Json{{"safetyRatings", Json::array()}};
    Json noFinish = answerWith(text1);
    noFinish["candidates"][0].erase("finishReason");
    Json secondIgnored = answerWith(text1);
    secondIgnored["candidates"].push_back(Json{{"content", Json{{"parts", Json::array({Json{{"text", "[2]"}}})}}},
                                               {"finishReason", "STOP"}});
    // The size rule applies to the joined text: 1'000'000 characters pass, while 999'999 and 2 in
    // two parts make 1'000'001 and fail. White space counts as blank when nothing else is there,
    // but around real text it is kept, as in " [1] ".
    const struct {
        const char* name;
        Json answer;
        // Either the expected text or the expected error message, compared in the same way.
        QString outcome;
    } cases[] = {
        {"plain", answerWith(text1), "[1]"},
        {"thoughtsLeftOut", answerWith(Json::array({Json{{"text", "a"}, {"thought", true}}, Json{{"text", "[1]"}}})), "[1]"},
        {"thoughtFalseKept", answerWith(Json::array({Json{{"text", "a"}, {"thought", false}}, Json{{"text", "b"}}})), "ab"},
        {"otherPartsSkipped",
         answerWith(Json::array({Json("x"), Json{{"inlineData", Json::object()}}, Json{{"text", 5}}, Json{{"text", " [1] "}}})),
         " [1] "},
        {"onlyTheFirstCandidate", secondIgnored, "[1]"},
        {"blockReasonWins", withFeedback, blocked},
        {"nullBlockReason", nullReason, "[1]"},
        {"feedbackWithoutReason", noReason, "[1]"},
        {"noCandidates", Json::object(), empty},
        {"emptyCandidates", Json{{"candidates", Json::array()}}, empty},
        {"candidateNotAnObject", Json{{"candidates", Json::array({"x"})}}, empty},
        {"maxTokensWithText", answerWith(text1, "MAX_TOKENS"), unfinished},
        {"safety", answerWith(text1, "SAFETY"), unfinished},
        {"lowerCaseStop", answerWith(text1, "stop"), unfinished},
        {"noFinishReason", noFinish, unfinished},
        {"noContent", Json{{"candidates", Json::array({Json{{"finishReason", "STOP"}}})}}, invalid},
        {"partsNotAnArray", answerWith(Json("x")), invalid},
        {"onlyWhiteSpace", answerWith(Json::array({Json{{"text", " \n\t\u00a0"}}})), blankOrLarge},
        {"onlyThoughts", answerWith(Json::array({Json{{"text", "[1]"}, {"thought", true}}})), blankOrLarge},
        {"noParts", answerWith(Json::array()), blankOrLarge},
        {"atTheLimit", answerWith(Json::array({Json{{"text", std::string(1'000'000, 'a')}}})), QString(1'000'000, 'a')},
        {"overTheLimit", answerWith(Json::array({Json{{"text", std::string(999'999, 'a')}}, Json{{"text", "bb"}}})),
         blankOrLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Throws the parsed text as an error, so that errorOf gives back the text on success and
        // the parser's own message on failure. One string then covers both kinds of case.
        const QString outcome = errorOf([&] { throw FormatError(parseGeminiResponse(c.answer)); });
        // Not EXPECT_EQ, which would print a million characters when the case at the limit fails.
        // The first 80 are enough.
        EXPECT_TRUE(outcome == c.outcome) << outcome.left(80).toStdString();
    }
}
