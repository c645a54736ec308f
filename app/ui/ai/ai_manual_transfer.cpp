/*
 * Carries a prompt out of the application and a reply back in, as coroutines that work through the
 * panel's services and prompts. The outgoing steps save the project before they hand anything
 * over; the incoming ones end in the panel's parseReply(). Each wait is tied to the panel's
 * lifetime, because the panel can go away while a save or a dialog is still open.
 */
#include "ui/ai/ai_manual_transfer.h"

#include "data/file_picker.h"
#include "data/transfer/user_file.h"
#include "domain/format_error.h"
#include "domain/text.h"
#include "ui/ai/ai_transfer_files.h"
#include "ui/ai/chat_gpt_panel_controller.h"

#include <stdexcept>

AsyncTask<void> AiManualTransfer::copyPrompt() {
    // Built before the wait, so the copied text matches the project as it was when the step began,
    // whatever changes during the save.
    const QString prompt = panel_.request().prompt();
    const QFuture<void> saved = panel_.persistProject();
    co_await whileAlive(&panel_, saved);
    if (!panel_.services().copyText) throw std::logic_error("no clipboard");
    panel_.services().copyText(prompt);
    panel_.say(QStringLiteral("Upute i tekst su kopirani. Otvori ") + panel_.providerName() +
               QStringLiteral(", zalijepi ih i zatim ovdje uvezi cijeli odgovor."));
}

AsyncTask<void> AiManualTransfer::savePrompt() {
    const QByteArray bytes = panel_.request().prompt().toUtf8();
    const QString name = panel_.project().generationMode == u"gemini_manual" ? QStringLiteral("skribbets-gemini.txt")
                                                                             : QStringLiteral("skribbets-chatgpt.txt");
    const QFuture<void> saved = panel_.persistProject();
    co_await whileAlive(&panel_, saved);
    const std::shared_ptr<FilePicker> picker = panel_.services().picker;
    if (!picker) throw std::logic_error("no file dialogs");
    const QFuture<std::optional<QString>> chosen = picker->saveFile(QString(), name, QStringLiteral("txt"));
    // A dialog that went away chose nothing.
    const std::optional<QString> path = co_await unlessDropped(&panel_, chosen);
    // No path means the user cancelled: nothing is written and no message appears.
    if (!path) co_return;
    writeUserFile(*path, bytes);
    panel_.say(QStringLiteral("Upute su spremljene. Možeš ih priložiti u ") + panel_.providerName() +
               QStringLiteral("."));
}

AsyncTask<void> AiManualTransfer::pasteReply() {
    // The reply is checked through run() below, so this step does not even open its dialog while
    // another action is running.
    if (panel_.busy()) co_return;
    const QFuture<std::optional<QString>> asked =
        panel_.prompts().askReply(QStringLiteral("Odgovor iz ") + panel_.providerFrom());
    // A dialog that failed or went away gave no text.
    const std::optional<QString> text = co_await answerOr(&panel_, asked, std::optional<QString>());
    if (!text) co_return;
    const QString reply = *text;
    // The lambda holds the panel and its own copy of the reply, so it does not depend on this
    // object or on the coroutine's locals.
    ChatGptPanelController* panel = &panel_;
    const QFuture<void> checked = panel->run([panel, reply] {
        panel->parseReply(reply);
        return QtFuture::makeReadyFuture();
    });
    co_await whileAlive(panel, checked);
}

AsyncTask<void> AiManualTransfer::loadReply() {
    const std::shared_ptr<FilePicker> picker = panel_.services().picker;
    if (!picker) throw std::logic_error("no file dialogs");
    const QFuture<std::optional<QString>> chosen = picker->openFile(QString(), QString());
    const std::optional<QString> path = co_await unlessDropped(&panel_, chosen);
    if (!path) co_return;
    const QByteArray bytes = ai_transfer_files::readReply(*path);
    // Strict decoding refuses bytes that are not valid UTF-8 instead of passing on altered text.
    panel_.parseReply(text::decodeUtf8Strict(bytes));
}
