#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Reads the reply of a streamed Responses request from its event-stream lines: the text deltas,
// or the texts of the completed response, which take precedence. Failures are raised as they
// show, so a runaway or refused answer ends the stream early.
class ChatGptResponseReader {
public:
    static constexpr qsizetype kMaxReply = 1'000'000;

    void line(const QString& line);
    // The end of the stream: the last event, then the checked reply text.
    QString finish();

private:
    void dispatch();

    QString deltas_;
    QStringList pendingData_;
    bool completed_ = false;
    std::optional<QString> finalText_;
};
