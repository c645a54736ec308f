/*
 * Checks how a signed-in connection turns the service's model list into the models it offers. The
 * tests feed prepared pages or a failing status to the local fake service, start a listing through
 * signIn or checkAvailability, and then read the models, the account, the notifications and the
 * requests made. A sign-in already runs a listing of its own, so where requests or notifications
 * are counted, the count is taken beforehand and the difference compared.
 */
#include "gemini_connection_fixture.h"

namespace {

// The pointer is tested, not its text: null leaves nextPageToken out, while "" writes an empty
// token, which the tenth page of the paging test relies on.
Json page(Json models, const char* next = nullptr) {
    Json out = Json{{"models", std::move(models)}};
    if (next) out["nextPageToken"] = next;
    return out;
}

// Keeps the order of the list, so a comparison with the result checks order as well as names.
QStringList namesOf(const QList<GeminiModel>& models) {
    QStringList names;
    for (const GeminiModel& model : models) names << model.name;
    return names;
}

// Expected when a listing is given up on the way: a tenth page that points further, or a page
// token that is too long.
const QString kIncomplete = QStringLiteral("Popis Gemini modela nije moguće dovršiti.");

}  // namespace

// Seventeen entries go in and four models come out. Apart from the two for gemini-2.5-pro, the
// entries differ in one respect each, so a wrong result points to the rule that broke.
TEST_F(GeminiConnectionTest, TheListOffersOnlyGeminiModelsThatWriteTextWithTheLightOneFirst) {
    Json noDisplayName = FakeGeminiService::model("models/gemini-nameless", "");
    noDisplayName.erase("displayName");
    Json noMethods = FakeGeminiService::model("models/gemini-no-methods", "No methods");
    noMethods.erase("supportedGenerationMethods");
    Json embedOnly = FakeGeminiService::model("models/gemini-counting", "Counting");
    // Methods are listed here, but generateContent is not among them, so the entry drops out like
    // the one without any methods.
    embedOnly["supportedGenerationMethods"] = Json::array({"countTokens", "embedContent"});
    Json nameless = Json{{"displayName", "x"}, {"supportedGenerationMethods", Json::array({"generateContent"})}};
    service.setModelPages({page(Json::array({
        FakeGeminiService::model("models/gemini-2.5-pro", "Gemini 2.5 Pro"),
        FakeGeminiService::model("models/gemini-flash-lite-latest", "Flash-Lite"),
        FakeGeminiService::model("models/gemini-2.5-flash-image", "Image"),
        FakeGeminiService::model("models/gemini-embedding-001", "Embedding"),
        FakeGeminiService::model("models/gemini-2.5-flash-preview-tts", "Speech"),
        FakeGeminiService::model("models/gemini-robotics-er", "Robotics"),
        FakeGeminiService::model("models/gemini-IMAGE-upper", "Capitals"),
        FakeGeminiService::model("models/gemini-bad name", "Space"),
        FakeGeminiService::model("models/gemini-ä", "Umlaut"),
        FakeGeminiService::model("models/gemma-3-27b", "Gemma"),
        FakeGeminiService::model("tunedModels/gemini-x", "Tuned"),
        noDisplayName,
        noMethods,
        embedOnly,
        nameless,
        Json("models/gemini-text"),
        FakeGeminiService::model("models/gemini-2.5-pro", "Gemini 2.5 Pro, renamed"),
    }))});
    signIn();
    // The filter on words in the name is case-sensitive: gemini-2.5-flash-image is dropped and
    // gemini-IMAGE-upper stays. The Flash-Lite model moves from second place to the front.
    EXPECT_EQ(namesOf(connection->models()), QStringList({"models/gemini-flash-lite-latest", "models/gemini-2.5-pro",
                                                          "models/gemini-IMAGE-upper", "models/gemini-nameless"}));
    EXPECT_EQ(connection->models()[0].displayName, "Flash-Lite");
    EXPECT_EQ(connection->models()[1].displayName, "Gemini 2.5 Pro, renamed") << "a later entry replaces it in place";
    // Without a display name the full model name is shown in its place.
    EXPECT_EQ(connection->models()[3].displayName, "models/gemini-nameless");
    EXPECT_EQ(service.targets().filter("/v1beta/models").value(0), "/v1beta/models?pageSize=1000");
}

TEST_F(GeminiConnectionTest, ThePagesAreReadWithOneTokenUpToTheTenth) {
    signIn();
    QList<Json> pages;
    // Pages 1 to 9 carry t1 to t9 and page 10 an empty token. The string outlives the call that
    // reads its c_str().
    for (int i = 1; i <= 10; ++i) {
        const std::string token = "t" + std::to_string(i);
        Json models = Json::array({FakeGeminiService::model(QStringLiteral("models/gemini-p%1").arg(i), "P")});
        pages.append(page(models, i < 10 ? token.c_str() : ""));
    }
    service.setModelPages(pages);
    const int before = service.requestsTo("/v1beta/models");
    ASSERT_EQ(failureOf(connection->checkAvailability()), "(no error)");
    EXPECT_EQ(service.requestsTo("/v1beta/models") - before, 10) << "an empty token ends the listing";
    EXPECT_EQ(connection->models().size(), 10);
    const QStringList targets = service.targets().filter("/v1beta/models");
    // The request at index before asks for page 1 without a token, so the next one is the first to
    // carry a token, t1.
    EXPECT_EQ(targets.value(before + 1), "/v1beta/models?pageSize=1000&pageToken=t1");
    EXPECT_EQ(targets.last(), "/v1beta/models?pageSize=1000&pageToken=t9");
    EXPECT_EQ(service.formsAt("/token").size(), 1) << "no refresh between the pages";

    // A tenth page that still points further.
    pages.last()["nextPageToken"] = "t10";
    service.setModelPages(pages);
    EXPECT_EQ(failureOf(connection->checkAvailability()), kIncomplete);
    // The ten pages already read are dropped too; a partial list is not offered.
    EXPECT_TRUE(connection->models().isEmpty());
}

TEST_F(GeminiConnectionTest, APageTokenMayHave2048Characters) {
    signIn();
    const std::string longest(2048, 'k');
    const Json first = page(Json::array({FakeGeminiService::model("models/gemini-a", "A")}), longest.c_str());
    service.setModelPages({first, page(Json::array({FakeGeminiService::model("models/gemini-b", "B")}))});
    ASSERT_EQ(failureOf(connection->checkAvailability()), "(no error)");
    EXPECT_EQ(namesOf(connection->models()), QStringList({"models/gemini-a", "models/gemini-b"}));

    const std::string tooLong(2049, 'k');
    service.setModelPages({page(Json::array({FakeGeminiService::model("models/gemini-a", "A")}), tooLong.c_str())});
    EXPECT_EQ(failureOf(connection->checkAvailability()), kIncomplete);
    // The two models of the listing before are gone as well, so a failed check leaves no stale
    // list.
    EXPECT_TRUE(connection->models().isEmpty());
}

TEST_F(GeminiConnectionTest, AListWithoutAUsableModelSaysSo) {
    signIn();
    // A missing key, an empty array, a value of the wrong type and a list that filters down to
    // nothing all count as a finished listing without models, not as a broken answer.
    for (const Json& answer : {Json::object(), Json{{"models", Json::array()}}, Json{{"models", "x"}},
                               page(Json::array({FakeGeminiService::model("models/gemini-embedding-2", "E")}))}) {
        SCOPED_TRACE(answer.dump());
        service.setModelPages({answer});
        const int before = notifications;
        EXPECT_EQ(failureOf(connection->checkAvailability()),
                  "Google račun nema dostupan Gemini model za izradu pitanja. Koristi ručni prijenos.");
        EXPECT_EQ(notifications, before + 2) << "when it starts and when the list is set";
        EXPECT_FALSE(connection->canGenerate());
        EXPECT_EQ(connection->email(), "ana@example.com") << "still signed in";
    }
}

TEST_F(GeminiConnectionTest, ASignInWhoseListFailsStaysSignedIn) {
    // The route includes the query of the first page, so the listing fails at its first request,
    // after the identity was accepted.
    service.server().on("/v1beta/models?pageSize=1000", LocalHttpServer::answer(403, "{}"));
    EXPECT_EQ(failureOf(connection->signIn()),
              "Google račun nema pristup Gemini API-ju ili projektu aplikacije. Provjeri dopuštenja i dostupnost "
              "usluge. Ručni prijenos ostaje dostupan.");
    EXPECT_EQ(connection->email(), "ana@example.com");
    EXPECT_TRUE(connection->models().isEmpty());
}

TEST_F(GeminiConnectionTest, A401DuringTheListingSignsOut) {
    signIn();
    service.server().on("/v1beta/models?pageSize=1000", LocalHttpServer::answer(401, "{}"));
    const int before = notifications;
    // Unlike the 403 above, a 401 drops the account, and the epoch must grow with it.
    const int epoch = connection->epoch();
    EXPECT_EQ(failureOf(connection->checkAvailability()), "Google prijava je istekla. Ponovno poveži račun.");
    EXPECT_FALSE(connection->email());
    EXPECT_TRUE(connection->models().isEmpty());
    EXPECT_EQ(notifications, before + 2);
    EXPECT_GT(connection->epoch(), epoch);
}
