#pragma once

#include <QFuture>
#include <QString>

#include <optional>

// The question the generation panel needs from the screen: the paste dialog of the manual
// transfer. The panel answers it with its dialog; none when it closed without a text.
class ChatGptPanelPrompts {
public:
    virtual ~ChatGptPanelPrompts() = default;

    virtual QFuture<std::optional<QString>> askReply(const QString& title) = 0;
};
