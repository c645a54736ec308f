#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The toolkit plug-ins that the host registers with the engine, by name and in order; each
// entry holds the object that implements it.
class PluginRegistry {
public:

    PluginRegistry();
    ~PluginRegistry();
    PluginRegistry(const PluginRegistry&) = delete;
    PluginRegistry& operator=(const PluginRegistry&) = delete;

    // Registers a plug-in under `name` with the object that implements it. No object, no name or
    // a name registered before is refused (false).
    bool registerPlugin(const QString& name, std::unique_ptr<QObject> plugin);

    bool contains(const QString& name) const;
    QObject* plugin(const QString& name) const;
    QStringList names() const;  // in registration order

private:
    struct Entry {
        QString name;
        std::unique_ptr<QObject> plugin;
    };
    std::vector<Entry> entries_;
};
