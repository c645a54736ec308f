#pragma once

#include "data/store/introduction_store.h"

#include <QString>

// The introduction flag in "introduction.json": {"introductionVersion":1}.
class FileIntroductionStore : public IntroductionStore {
public:
    explicit FileIntroductionStore(QString file) : file_(std::move(file)) {}

    const QString& file() const { return file_; }

    // True only when the file holds an integer "introductionVersion" of at least 1; a missing, oversized,
    // unreadable or malformed file reads as not seen.
    QFuture<bool> hasSeenIntroduction() override;
    QFuture<void> markIntroductionSeen() override;

    // The same steps, on the calling thread.
    bool readSeen() const;
    void writeSeen() const;

private:
    QString file_;
};
