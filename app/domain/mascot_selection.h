#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The 14 mascot pictures, "assets/images/Axol 1.png" to "assets/images/Axol 14.png".
const QStringList& mascotAssets();

// The six mascot pictures of one launch, one per slot 0 to 5.
class MascotSelection {
public:
    static constexpr int kSlots = 6;

    // FormatError "Neispravan odabir maskota." unless there are six distinct known assets.
    explicit MascotSelection(QStringList assets);

    const QStringList& assets() const { return assets_; }
    const QString& operator[](int slot) const { return assets_.at(slot); }

    // A number from 0 to bound - 1.
    using RandomIndex = std::function<quint32(quint32 bound)>;
    // The process-wide generator, whose state is large enough for every order of the pictures.
    static RandomIndex defaultRandom();

    // A new selection in which no slot repeats the previous launch's picture of that slot.
    static MascotSelection random(const std::optional<MascotSelection>& previous);
    static MascotSelection random(const std::optional<MascotSelection>& previous, const RandomIndex& random);

    bool operator==(const MascotSelection&) const = default;

private:
    QStringList assets_;
};
