// Writes decks, the organization, study sessions and the AI draft through the library store in a loop, and
// reports each finished write on its standard output, until it is killed.

#include "data/store/file_library_repository.h"
#include "support/store_crash_child/crash_content.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <unistd.h>

namespace {

// Writes straight to the descriptor with no buffer, so a line already written survives the kill. A
// short write continues from where it stopped; a failed one ends the process with status 3,
// without running destructors.
void say(const QByteArray& line) {
    const QByteArray out = line + '\n';
    qsizetype done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, out.constData() + done, static_cast<size_t>(out.size() - done));
        if (n <= 0) std::_Exit(3);
        done += n;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const qint64 first = std::atoll(argv[2]);
    FileLibraryRepository store(folder);
    say("ready");
    // Has no end condition. The first version comes from the caller, so a later run can carry on
    // with higher numbers.
    for (qint64 version = first;; ++version) {
        QStringList present;
        for (int i = 0; i < crash::kDecks; ++i) {
            const QString id = crash::deckId(i);
            // For version 5, 5 % 3 is 2, so deck-2 is deleted and only deck-0 and deck-1 reach
            // `present`; version 6 saves all three again.
            if (i == crash::kDeletedDeck && crash::deletesAt(version)) {
                // Each report follows the wait, so a printed line means that operation had
                // finished. A kill between the two leaves the store one operation ahead of the
                // output.
                store.deleteDocument(id).waitForFinished();
                say("delete " + id.toUtf8());
                continue;
            }
            const SkribDocument d = crash::deck(i, version);
            store.save(d).waitForFinished();
            say("deck " + id.toUtf8() + ' ' + QByteArray::number(version));
            store.saveSession(StudySession::start(d)).waitForFinished();
            say("session " + id.toUtf8() + ' ' + QByteArray::number(version));
            present.append(id);
        }
        // Comes after the decks, so it files just the ones saved in this round.
        store.saveOrganization(crash::organization(version, present)).waitForFinished();
        say("organization " + QByteArray::number(version));
        AiCardsProject draft = crash::draft(version);
        store.saveAiCardsProject(draft).waitForFinished();
        say("draft " + QByteArray::number(version));
    }
}
