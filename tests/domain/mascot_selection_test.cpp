/*
 * Checks the choice of six mascot pictures out of fourteen: which lists the constructor accepts,
 * and that a random selection differs from the previous one in every slot. A pass-through order
 * makes the exact result testable, and long runs with real randomness cover the rest.
 */
#include "domain/format_error.h"
#include "domain/mascot_selection.h"
#include "support/mascot_samples.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

TEST(MascotSelection, AssetsAreTheFourteenPictures) {
    ASSERT_EQ(mascotAssets().size(), 14);
    EXPECT_EQ(mascotAssets().first(), "assets/images/Axol 1.png");
    EXPECT_EQ(mascotAssets().last(), "assets/images/Axol 14.png");
}

TEST(MascotSelection, ConstructorRefusesAnythingButSixDistinctKnownAssets) {
    EXPECT_EQ(MascotSelection(axol({1, 2, 3, 4, 5, 14}))[5], "assets/images/Axol 14.png");
    const QStringList bad[] = {
        axol({1, 2, 3, 4, 5}),
        axol({1, 2, 3, 4, 5, 6, 7}),
        axol({1, 2, 3, 4, 5, 5}),
        axol({1, 2, 3, 4, 5, 15}),
        {},
    };
    for (const QStringList& assets : bad) {
        try {
            MascotSelection{assets};
            // Reached only when the constructor accepted the list; the joined names tell which
            // one.
            ADD_FAILURE() << assets.join(',').toStdString();
        } catch (const FormatError& e) {
            EXPECT_EQ(e.message(), "Neispravan odabir maskota.");
        }
    }
}

TEST(MascotSelection, NoSlotRepeatsThePreviousLaunch) {
    EXPECT_EQ(MascotSelection::random(std::nullopt, keepOrder).assets(), axol({1, 2, 3, 4, 5, 6}));
    const MascotSelection previous(axol({1, 2, 3, 4, 5, 6}));
    // Slot 0 may not show 1 again and takes 2, which leaves 1 for slot 1; the other pairs swap
    // likewise.
    EXPECT_EQ(MascotSelection::random(previous, keepOrder).assets(), axol({2, 1, 4, 3, 6, 5}));

    MascotSelection last = MascotSelection::random(std::nullopt);
    for (int launch = 0; launch < 500; ++launch) {
        const MascotSelection next = MascotSelection::random(last);
        for (int slot = 0; slot < MascotSelection::kSlots; ++slot) ASSERT_NE(next[slot], last[slot]) << launch;
        last = next;
    }
}

TEST(MascotSelection, EveryPictureReachesEverySlot) {
    QList<QSet<QString>> seen(MascotSelection::kSlots);
    // With an even draw, a slot misses a given picture with probability (13/14)^3000, far too
    // small to make this test flaky.
    for (int draw = 0; draw < 3000; ++draw) {
        const MascotSelection s = MascotSelection::random(std::nullopt);
        for (int slot = 0; slot < MascotSelection::kSlots; ++slot) seen[slot].insert(s[slot]);
    }
    for (int slot = 0; slot < MascotSelection::kSlots; ++slot) EXPECT_EQ(seen[slot].size(), 14) << slot;
}

}  // namespace
