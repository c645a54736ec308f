/*
 * Checks how the library index is encoded, decoded, validated, queried, edited and rebuilt from
 * deck texts. Small builders make categories stamped with one fixed time, and the fixture sets the
 * clock an hour later, so a time taken from the clock can be told from one that was kept. Encoding
 * tests compare exact text. Error tests run tables of cases through errorOf, which gives the
 * message or "(no error)". Since encoding refuses an invalid index, the queries on broken trees
 * work on objects built in memory.
 */
#include "domain/format_error.h"
#include "domain/json_read.h"
#include "domain/library_organization.h"
#include "support/error_of.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const UtcTime kT0 = UtcTime::fromMillis(1740816900000);  // 2025-03-01T08:15:00Z
// The time the fixture's clock returns, 3,600,000 ms after the kT0 that cat() puts into new
// records.
const UtcTime kT1 = UtcTime::fromMillis(1740820500000);  // 2025-03-01T09:15:00Z

// The eight signature bytes are enough for the cover checks to accept this as image/png, though it
// is no picture that could be shown. A size below 8 would cut into the signature; the default of
// 16 adds 8 zeros.
QByteArray png(qsizetype size = 16) {
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    bytes.resize(size, '\0');
    return bytes;
}

// Nothing is checked at this point: the validation test builds categories with an empty id or a
// blank name this way and gets the error from validate() later.
LibraryCategory cat(const QString& id, const QString& name, qint64 order = 0, std::optional<QString> parent = {}) {
    LibraryCategory::Fields f;
    f.id = id;
    f.parentId = std::move(parent);
    f.createdAt = kT0;
    f.updatedAt = kT0;
    return LibraryCategory(name, order, std::move(f));
}

// Goes through copyWith, so the argument is untouched and the result has the clock's time as
// updatedAt. Bytes and type are set together because validation refuses either without the other.
LibraryCategory withCover(const LibraryCategory& c, const QByteArray& bytes, const QString& mime) {
    LibraryCategory::Changes ch;
    ch.thumbnail = SharedBytes(bytes);
    ch.thumbnailMime = mime;
    return c.copyWith(ch);
}

QStringList ids(const QList<LibraryCategory>& list) {
    QStringList out;
    for (const auto& c : list) out << c.id();
    return out;
}

class LibraryOrganizationTest : public ::testing::Test {
protected:
    ClockOverride clock{[] { return kT1; }};
};

// The exact text fixes the key order, the lack of spaces and the form of the empty containers: a
// list for categories, an object for the filing.
TEST_F(LibraryOrganizationTest, EmptyIndexRoundTrips) {
    const LibraryOrganization empty;
    const QByteArray text = empty.encode();
    EXPECT_EQ(text, QByteArray(R"({"format":"skribbet-library","version":1,"categories":[],"documentCategories":{}})"));
    EXPECT_EQ(LibraryOrganization::decode(text), empty);
}

// The version follows from the content at each encoding: 1 without covers, 2 as soon as one
// category has a cover, and 1 again once it is cleared.
TEST_F(LibraryOrganizationTest, CoversSwitchTheVersionAndRoundTrip) {
    LibraryOrganization org;
    org.categories = {cat("area", "Jezici", 0), cat("sub", "Engleski", 1, QStringLiteral("area"))};
    // Filing deck-b before deck-a makes the order visible: the expected text keeps the order of
    // insertion and does not sort by key.
    org.documentCategories.set("deck-b", "sub");
    org.documentCategories.set("deck-a", "area");
    EXPECT_EQ(org.encode(),
              QByteArray(R"({"format":"skribbet-library","version":1,"categories":[)"
                         R"({"id":"area","name":"Jezici","parentId":null,"sortOrder":0,)"
                         R"("createdAt":"2025-03-01T08:15:00.000Z","updatedAt":"2025-03-01T08:15:00.000Z"},)"
                         R"({"id":"sub","name":"Engleski","parentId":"area","sortOrder":1,)"
                         R"("createdAt":"2025-03-01T08:15:00.000Z","updatedAt":"2025-03-01T08:15:00.000Z"}],)"
                         R"("documentCategories":{"deck-b":"sub","deck-a":"area"}})"));

    org.categories[1] = withCover(org.categories[1], png(), "image/png");
    const Json json = parseJsonText(org.encode());
    EXPECT_EQ(json["version"], 2);
    EXPECT_EQ(json["categories"][1]["thumbnail"].dump(),
              R"({"mime":"image/png","base64":")" + png().toBase64().toStdString() + R"("})");
    const LibraryOrganization back = LibraryOrganization::decode(org.encode());
    EXPECT_EQ(back, org);
    EXPECT_EQ(back.documentCategories.keys(), QStringList({"deck-b", "deck-a"}));

    LibraryCategory::Changes clear;
    // A flag is needed because a thumbnail left unset in Changes means that the present one is
    // kept.
    clear.clearThumbnail = true;
    org.categories[1] = org.categories[1].copyWith(clear);
    EXPECT_EQ(parseJsonText(org.encode())["version"], 1);
}

// Covers are accepted on reading whatever the version says. The text also puts thumbnail before id
// and base64 before mime, so reading goes by key and not by position. It leaves out parentId and
// sortOrder, which come back as null and 0.
TEST_F(LibraryOrganizationTest, VersionOneIndexWithACoverIsRead) {
    const QByteArray text = QByteArray(R"({"format":"skribbet-library","version":1,"categories":[)"
                                       R"({"thumbnail":{"base64":")") +
                            png().toBase64() +
                            R"(","mime":"image/png"},"id":"a","name":"  A  ","createdAt":"2025-03-01T08:15:00Z",)"
                            R"("updatedAt":"2025-03-01T09:15:00Z"}],"documentCategories":{}})";
    const LibraryOrganization org = LibraryOrganization::decode(text);
    ASSERT_EQ(org.categories.size(), 1);
    const LibraryCategory& c = org.categories[0];
    EXPECT_EQ(c.name(), "A");
    EXPECT_EQ(c.sortOrder(), 0);
    EXPECT_EQ(c.parentId(), std::nullopt);
    EXPECT_EQ(c.thumbnail().bytes(), png());
    EXPECT_EQ(c.thumbnailMime(), "image/png");
    EXPECT_EQ(c.createdAt(), kT0);
    EXPECT_EQ(c.updatedAt(), kT1);
}

// Some texts have several faults and show which check speaks first. The category with parentId 5
// has no name and no times, yet the parent is reported; the one with id a/b has no times, yet the
// id is reported.
TEST_F(LibraryOrganizationTest, DecodeReportsTheFirstProblem) {
    const char* category = R"({"id":"a","name":"A","parentId":null,"sortOrder":0,)"
                           R"("createdAt":"2025-03-01T08:15:00Z","updatedAt":"2025-03-01T08:15:00Z"})";
    // Pastes the fragments in as raw text, so a case can put a value of the wrong type in any of
    // the three places. What a case leaves out is valid.
    const auto index = [&](const char* categories, const char* filing = "{}", const char* head =
                               R"("format":"skribbet-library","version":1)") {
        return QByteArray("{") + head + R"(,"categories":)" + categories + R"(,"documentCategories":)" + filing + "}";
    };
    const QString corrupt = QStringLiteral("Indeks biblioteke je oštećen.");
    const QString unsupported = QStringLiteral("Nepodržan indeks biblioteke.");
    struct Case { const char* name; QByteArray text; QString message; };
    // Version 1.0 is refused although it equals 1 as a number, so the version must be written as
    // an integer. A number in place of a date makes the index corrupt, while a text that is no
    // time has its own message. The last row uses a complete category a, so filing d under b is
    // its only fault.
    const Case cases[] = {
        {"version 3", index("[]", "{}", R"("format":"skribbet-library","version":3)"), unsupported},
        {"version as float", index("[]", "{}", R"("format":"skribbet-library","version":1.0)"), unsupported},
        {"other format", index("[]", "{}", R"("format":"skribbet-pack","version":1)"), unsupported},
        {"no format", index("[]", "{}", R"("version":1)"), unsupported},
        {"categories not an array", index("{}"), corrupt},
        {"filing missing", R"({"format":"skribbet-library","version":1,"categories":[]})", corrupt},
        {"filing value not a text", index("[]", R"({"d":1})"), corrupt},
        {"category not an object", index("[1]"), corrupt},
        {"top level not an object", "[]", corrupt},
        {"not JSON", "{\"format\":", QStringLiteral("Neispravan JSON zapis.")},
        {"date not a text", index(R"([{"id":"a","name":"A","createdAt":1,"updatedAt":"2025-03-01T08:15:00Z"}])"),
         corrupt},
        {"date not a time",
         index(R"([{"id":"a","name":"A","createdAt":"jučer","updatedAt":"2025-03-01T08:15:00Z"}])"),
         QStringLiteral("Neispravan zapis vremena.")},
        {"parent not a text", index(R"([{"id":"a","parentId":5}])"),
         QStringLiteral("Neispravna nadređena kategorija.")},
        {"cover not an object", index(R"([{"id":"a","thumbnail":"x"}])"),
         QStringLiteral("Neispravna naslovna slika kategorije.")},
        {"cover not Base64", index(R"([{"id":"a","thumbnail":{"mime":"image/png","base64":"!!!!"}}])"),
         QStringLiteral("Neispravna naslovna slika kategorije.")},
        {"id not valid", index(R"([{"id":"a/b","name":"A"}])"), QStringLiteral("Neispravan identifikator.")},
        {"name missing", index(R"([{"id":"a","createdAt":"2025-03-01T08:15:00Z","updatedAt":"2025-03-01T08:15:00Z"}])"),
         QStringLiteral("Naziv kategorije mora imati 1–100 znakova.")},
        {"filing to an unknown category", index((std::string("[") + category + "]").c_str(), R"({"d":"b"})"),
         QStringLiteral("Skup je povezan s nepoznatom kategorijom.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { LibraryOrganization::decode(c.text); }), c.message) << c.name;
}

// Works on indexes built in memory, with no parser in front of the rules. Limits are tested in
// pairs, the last accepted value beside the first refused one, such as 500 and 501 categories.
TEST_F(LibraryOrganizationTest, ValidationRulesInOrder) {
    const auto orgOf = [](QList<LibraryCategory> list) {
        LibraryOrganization org;
        org.categories = std::move(list);
        return org;
    };
    LibraryOrganization many;
    // The ids run from c0 to c499 while all names are C, so names need not be unique.
    for (int i = 0; i < 500; ++i) many.categories.append(cat(QStringLiteral("c%1").arg(i), "C"));
    LibraryOrganization tooMany = many;
    tooMany.categories.append(cat("c500", "C"));
    // Category a exists, so its filing is accepted. The two variants below copy this index and add
    // one bad filing each: an unknown category z, then a deck id with a space.
    LibraryOrganization filedToUnknown = orgOf({cat("a", "A")});
    filedToUnknown.documentCategories.set("no-such-deck", "a");  // a deck that does not exist is fine
    LibraryOrganization badFiling = filedToUnknown;
    badFiling.documentCategories.set("d", "z");
    LibraryOrganization badDeckId = filedToUnknown;
    badDeckId.documentCategories.set("d d", "a");

    struct Case { const char* name; LibraryOrganization org; QString message; };
    // Three spaces count as an empty name, since names are trimmed. A cover may have 5 * 1024 *
    // 1024 = 5,242,880 bytes, and one more is refused. The declared type is compared with the
    // bytes, so a PNG signature under image/jpeg fails. A category that is its own parent is
    // reported as a circle and not as a missing parent, because the id does exist.
    const Case cases[] = {
        {"500 categories", many, QStringLiteral("(no error)")},
        {"501 categories", tooMany, QStringLiteral("Biblioteka ima previše kategorija.")},
        {"name of 100", orgOf({cat("a", QString(100, u'x'))}), QStringLiteral("(no error)")},
        {"name of 101", orgOf({cat("a", QString(101, u'x'))}), QStringLiteral("Naziv kategorije mora imati 1–100 znakova.")},
        {"name of spaces", orgOf({cat("a", "   ")}), QStringLiteral("Naziv kategorije mora imati 1–100 znakova.")},
        {"bad id", orgOf({cat("", "A")}), QStringLiteral("Neispravan identifikator.")},
        {"bad parent id", orgOf({cat("a", "A", 0, QStringLiteral("x y"))}), QStringLiteral("Neispravan identifikator.")},
        {"same id twice", orgOf({cat("a", "A"), cat("a", "B")}), QStringLiteral("Duplicirani ID kategorije.")},
        // The duplicate is a rule of the first pass, so it wins over a missing parent met earlier.
        {"duplicate before missing parent", orgOf({cat("a", "A", 0, QStringLiteral("z")), cat("b", "B"), cat("b", "C")}),
         QStringLiteral("Duplicirani ID kategorije.")},
        {"missing parent", orgOf({cat("a", "A", 0, QStringLiteral("z"))}), QStringLiteral("Nadređena kategorija ne postoji.")},
        {"own parent", orgOf({cat("a", "A", 0, QStringLiteral("a"))}), QStringLiteral("Kategorije ne smiju tvoriti krug.")},
        {"parent is its own child",
         orgOf({cat("a", "A", 0, QStringLiteral("b")), cat("b", "B", 0, QStringLiteral("a"))}),
         QStringLiteral("Kategorije ne smiju tvoriti krug.")},
        {"largest cover", orgOf({withCover(cat("a", "A"), png(5 * 1024 * 1024), "image/png")}), QStringLiteral("(no error)")},
        {"cover one byte over", orgOf({withCover(cat("a", "A"), png(5 * 1024 * 1024 + 1), "image/png")}),
         QStringLiteral("Neispravna naslovna slika kategorije.")},
        {"PNG declared as JPEG", orgOf({withCover(cat("a", "A"), png(), "image/jpeg")}),
         QStringLiteral("Neispravna naslovna slika kategorije.")},
        {"not a picture", orgOf({withCover(cat("a", "A"), QByteArray(20, 'x'), "image/png")}),
         QStringLiteral("Neispravna naslovna slika kategorije.")},
        {"type without bytes", orgOf({cat("a", "A").copyWith({.thumbnailMime = QStringLiteral("image/png")})}),
         QStringLiteral("Neispravna naslovna slika kategorije.")},
        {"bytes without type", orgOf({cat("a", "A").copyWith({.thumbnail = SharedBytes(png())})}),
         QStringLiteral("Neispravna naslovna slika kategorije.")},
        {"deck without a deck file", filedToUnknown, QStringLiteral("(no error)")},
        {"filed to an unknown category", badFiling, QStringLiteral("Skup je povezan s nepoznatom kategorijom.")},
        {"bad deck id", badDeckId, QStringLiteral("Neispravan identifikator.")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] { c.org.validate(); }), c.message) << c.name;
        // An organization that breaks a rule is never encoded.
        if (c.message != "(no error)") {
            EXPECT_THROW(c.org.encode(), FormatError) << c.name;
        }
    }
}

TEST_F(LibraryOrganizationTest, TreeQueries) {
    LibraryOrganization org;
    org.categories = {
        cat("b", "biologija", 1),
        cat("g", "Genetika", 0, QStringLiteral("b")),
        cat("z", "Zoologija", 0),
        cat("gg", "Geni", 5, QStringLiteral("g")),
        cat("a", "anatomija", 1),
        cat("s", "Stanice", 0, QStringLiteral("b")),
    };
    // sortOrder is compared first: z has 0, a and b have 1. The tie is settled by name, anatomija
    // before biologija, although b stands earlier in the list.
    EXPECT_EQ(ids(org.children(std::nullopt)), QStringList({"z", "a", "b"}));  // same order: capitals first
    EXPECT_EQ(ids(org.children(QStringLiteral("b"))), QStringList({"g", "s"}));
    EXPECT_TRUE(org.children(QStringLiteral("gg")).isEmpty());
    EXPECT_EQ(org.subtree("b"), QSet<QString>({"b", "g", "gg", "s"}));
    // An unknown id still gives a set with that id in it, so the result is not empty and does not
    // prove that the category exists.
    EXPECT_EQ(org.subtree("nope"), QSet<QString>({"nope"}));
    EXPECT_EQ(org.depth("b"), 0);
    // Counts the steps up to the top level: gg to g to b makes 2. An unknown id gives 0, the same
    // as a top-level category.
    EXPECT_EQ(org.depth("gg"), 2);
    EXPECT_EQ(org.depth("nope"), 0);
    EXPECT_EQ(org.category(QStringLiteral("s"))->name(), "Stanice");
    EXPECT_FALSE(org.category(std::nullopt));
    EXPECT_FALSE(org.category(QStringLiteral("nope")));

    QStringList flat;
    for (const FlatCategory& f : org.flattened()) flat << QStringLiteral("%1:%2").arg(f.category.id()).arg(f.depth);
    // Each category is followed by its whole branch before its next sibling, so gg stands between
    // g and s.
    EXPECT_EQ(flat, QStringList({"z:0", "a:0", "b:0", "g:1", "gg:2", "s:1"}));
}

// validate() would refuse this index, but the queries do not depend on it having run and must come
// to an end on circles and repeated ids too.
TEST_F(LibraryOrganizationTest, QueriesEndOnInvalidTrees) {
    LibraryOrganization org;
    org.categories = {
        cat("a", "A", 0, QStringLiteral("b")), cat("b", "B", 0, QStringLiteral("a")),  // a loop
        cat("x", "X"), cat("x", "X again", 0, QStringLiteral("x")),                     // same id, own child
        cat("o", "Orphan", 0, QStringLiteral("gone")),
    };
    EXPECT_EQ(org.depth("a"), 1);
    EXPECT_EQ(org.depth("o"), 1);  // the link to a missing parent counts
    EXPECT_EQ(org.subtree("a"), QSet<QString>({"a", "b"}));
    QStringList flat;
    for (const FlatCategory& f : org.flattened()) flat << f.category.name();
    // The walk starts at categories without a parent, and here only the first x is one. The loop
    // of a and b and the orphan are not reachable from it, and the second x repeats an id already
    // listed, so all four are left out.
    EXPECT_EQ(flat, QStringList({"X"}));
}

TEST_F(LibraryOrganizationTest, CopyWithKeepsIdentityAndRefreshesTheTime) {
    const LibraryCategory child = withCover(cat("c", "Dijete", 3, QStringLiteral("p")), png(), "image/png");
    // Clearing wins over the new parent q given in the same change. Fields that are not mentioned,
    // such as the cover and the order, are kept.
    const LibraryCategory area = child.copyWith({.parentId = QStringLiteral("q"), .clearParent = true});
    EXPECT_EQ(area.parentId(), std::nullopt);
    EXPECT_EQ(area.id(), "c");
    EXPECT_EQ(area.createdAt(), kT0);
    EXPECT_EQ(area.updatedAt(), kT1);
    EXPECT_EQ(area.sortOrder(), 3);
    EXPECT_TRUE(area.hasCover());

    // Clearing also wins over the new 20-byte picture and removes the type along with the bytes; a
    // type left alone would fail validation. The name is trimmed, including its final newline.
    const LibraryCategory renamed =
        child.copyWith({.name = QStringLiteral("  Novo ime \n"), .thumbnail = SharedBytes(png(20)), .clearThumbnail = true});
    EXPECT_EQ(renamed.name(), "Novo ime");
    // No category p exists in this test: copyWith handles one record and leaves links between
    // records to validate().
    EXPECT_EQ(renamed.parentId(), "p");
    EXPECT_FALSE(renamed.hasCover());
    EXPECT_EQ(renamed.thumbnailMime(), std::nullopt);
}

SkribDocument deck(const QString& id, const QString& category) {
    SkribDocument d;
    d.id = id;
    d.category = category;
    return d;
}

// Texts are trimmed and compared ignoring case, and the first spelling met becomes the name. d1
// makes Povijest with order 0 and d2 Matematika with order 1; d3 joins the first, and d6 joins the
// second once its tab is gone. The blank d4 and d5 get no entry in the filing.
TEST_F(LibraryOrganizationTest, RebuildMakesOneAreaPerCategoryText) {
    const LibraryOrganization org = LibraryOrganization::rebuild({
        deck("d1", "  Povijest "),
        deck("d2", "Matematika"),
        deck("d3", "povijest"),
        deck("d4", "   "),
        deck("d5", ""),
        deck("d6", "MATEMATIKA\t"),
    });
    ASSERT_EQ(org.categories.size(), 2);
    EXPECT_EQ(org.categories[0].name(), "Povijest");
    EXPECT_EQ(org.categories[0].sortOrder(), 0);
    EXPECT_EQ(org.categories[0].parentId(), std::nullopt);
    EXPECT_EQ(org.categories[0].createdAt(), kT1);
    EXPECT_EQ(org.categories[1].name(), "Matematika");
    EXPECT_EQ(org.categories[1].sortOrder(), 1);
    EXPECT_EQ(org.documentCategories.keys(), QStringList({"d1", "d2", "d3", "d6"}));
    // Area ids are created by the rebuild, so the test looks them up instead of expecting a fixed
    // text.
    EXPECT_EQ(org.documentCategories.value("d3"), org.categories[0].id());
    EXPECT_EQ(org.documentCategories.value("d6"), org.categories[1].id());
    EXPECT_NO_THROW(org.validate());
    EXPECT_TRUE(LibraryOrganization::rebuild({}).categories.isEmpty());
}

// The emoji takes two UTF-16 units, so 99 letters and the emoji make 101, one over the limit. A
// cut at 100 would leave half a surrogate pair, so the name ends at 99.
TEST_F(LibraryOrganizationTest, RebuildCutsLongTextsToAValidAreaName) {
    const QString face = QString::fromUtf16(u"\U0001F600");
    const QString longText = QString(99, u'a') + face + QStringLiteral("rest of a long category");
    // The texts differ only in case up to the cut and in their words after it. One area is
    // expected, so the comparison must use the shortened names and not the whole texts.
    const QString otherEnding = QString(99, u'A') + face + QStringLiteral("different ending");
    const LibraryOrganization org = LibraryOrganization::rebuild({deck("d1", longText), deck("d2", otherEnding)});
    ASSERT_EQ(org.categories.size(), 1);  // the same area name, ignoring case
    EXPECT_EQ(org.categories[0].name(), QString(99, u'a'));  // the pair does not fit and is not split
    EXPECT_EQ(org.documentCategories.size(), 2);
    EXPECT_NO_THROW(org.encode());
}

// Reaching 500 areas stops new areas but not filing. Texts 0 to 499 use up the limit, 500 and 501
// find no room, and the last deck still joins the area at index 3, whose name differs only in
// case.
TEST_F(LibraryOrganizationTest, RebuildLeavesDecksPastTheLastAreaUnfiled) {
    QList<SkribDocument> decks;
    for (int i = 0; i < 502; ++i) decks.append(deck(QStringLiteral("d%1").arg(i), QStringLiteral("Područje %1").arg(i)));
    decks.append(deck("late", "područje 3"));
    const LibraryOrganization org = LibraryOrganization::rebuild(decks);
    EXPECT_EQ(org.categories.size(), 500);
    EXPECT_FALSE(org.documentCategories.contains("d500"));
    EXPECT_FALSE(org.documentCategories.contains("d501"));
    EXPECT_EQ(org.documentCategories.value("late"), org.categories[3].id());
    EXPECT_NO_THROW(LibraryOrganization::decode(org.encode()));
}

}  // namespace
