/*
 * Turns the record of checked deck files into JSON text and back. Encoding writes a format name
 * and version, then one object per file with its stamp, unread ranges and, if known, its revision.
 * Decoding accepts only that shape and gives all entries or none: a fault in the last one also
 * discards those already read, so callers see an empty record, not a partial one.
 */
#include "data/store/checked_decks.h"

#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

namespace {

constexpr const char* kFormat = "skribbets-checked-decks";
constexpr int kVersion = 1;

}  // namespace

CheckedDecks::Files CheckedDecks::decode(const QByteArray& bytes) {
    Files files;
    try {
        const nlohmann::json json = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
        if (json.value("format", std::string()) != kFormat || json.value("version", 0) != kVersion) return {};
        for (const nlohmann::json& file : json.at("files")) {
            CheckedDeck deck;
            // Not stored in the JSON: an entry stands for a file that was there, and readDocument
            // ignores a record whose stamp is not present.
            deck.stamp.present = true;
            deck.stamp.device = file.at("device").get<quint64>();
            deck.stamp.inode = file.at("inode").get<quint64>();
            deck.stamp.size = file.at("size").get<qint64>();
            deck.stamp.modifiedNs = file.at("modifiedNs").get<qint64>();
            deck.stamp.changedNs = file.at("changedNs").get<qint64>();
            for (const nlohmann::json& range : file.at("unread")) {
                const qint64 offset = range.at(0).get<qint64>();
                const qint64 length = range.at(1).get<qint64>();
                // Ranges inside the file, in order, apart: anything else is no record of ours.
                const qint64 last = deck.unread.isEmpty() ? 0 : deck.unread.last().first + deck.unread.last().second;
                // With size 100 and a previous range (10, 20), last is 30: offset 29 is refused,
                // offset 30 passes with a length up to 70. Subtracting from the size avoids the
                // overflow that offset + length could meet.
                if (offset < last || length <= 0 || length > deck.stamp.size - offset) return {};
                deck.unread.append({offset, length});
            }
            if (const auto revision = file.find("revision"); revision != file.end())
                deck.revision = QString::fromStdString(revision->get<std::string>());
            files.insert(QString::fromStdString(file.at("name").get<std::string>()), std::move(deck));
        }
    } catch (const nlohmann::json::exception&) {
        return {};
    }
    return files;
}

QByteArray CheckedDecks::encode(const Files& files) {
    // QHash has no fixed order. Sorted names give equal records equal bytes, which lets
    // keepCheckedDecks skip a write that changes nothing.
    QStringList names = files.keys();
    std::sort(names.begin(), names.end());
    nlohmann::json list = nlohmann::json::array();
    for (const QString& name : names) {
        const CheckedDeck& deck = files[name];
        nlohmann::json unread = nlohmann::json::array();
        for (const auto& [offset, length] : deck.unread) unread.push_back({offset, length});
        nlohmann::json file = {{"name", name.toStdString()},          {"device", deck.stamp.device},
                               {"inode", deck.stamp.inode},           {"size", deck.stamp.size},
                               {"modifiedNs", deck.stamp.modifiedNs}, {"changedNs", deck.stamp.changedNs},
                               {"unread", std::move(unread)}};
        if (deck.revision) file["revision"] = deck.revision->toStdString();
        list.push_back(std::move(file));
    }
    const nlohmann::json json = {{"format", kFormat}, {"version", kVersion}, {"files", std::move(list)}};
    return QByteArray::fromStdString(json.dump());
}
