#pragma once

#include "data/async/async_task.h"
#include "domain/library_organization.h"
#include "ui/editor/editor_prompts.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class EditorController;
class LibraryRepository;

// The category tree the editor offers for filing its deck: read once as the editor opens, the
// category chosen, and categories made on the spot, which (unlike the deck) are written to the
// store at once. Choosing or making one changes the editor's working copy.
class EditorCategories : public QObject {
    Q_OBJECT
public:
    // The choice's value for "no category"; never written to the store.
    static inline const QString unfiled = QStringLiteral("__unfiled__");

    // `categoryId` the category to preselect; it stays only if the tree holds it.
    EditorCategories(EditorController& editor, LibraryRepository& repository, EditorPrompts& prompts,
                     std::optional<QString> categoryId);

    const LibraryOrganization& organization() const { return organization_; }
    bool isLoading() const { return loading_; }
    const QString& selectedId() const { return selectedId_; }
    // The category the deck is filed under on saving, none for unfiled.
    std::optional<QString> toFile() const;
    void select(const QString& id);
    // level 0 an area, 1 a topic, 2 a subtopic.
    AsyncTask<void> create(int level);
    // The categories a new one of that level may hang under.
    QList<FlatCategory> parentCandidates(int level) const;
    // The dialog's complaint about a name under a parent in `organization`, or none.
    static std::optional<QString> newCategoryError(const LibraryOrganization& organization,
                                                   const std::optional<QString>& parentId, const QString& name);

signals:
    // The tree, its loading or the choice.
    void changed();

private:
    // The tree, or none when the read ended without one; its failure is thrown.
    AsyncTask<std::optional<LibraryOrganization>> readTree();
    AsyncTask<void> load();
    AsyncTask<void> add(NewCategoryAnswer request);

    EditorController& editor_;
    LibraryRepository& repository_;
    EditorPrompts& prompts_;
    LibraryOrganization organization_;
    QString selectedId_;
    bool loading_ = true;
};
