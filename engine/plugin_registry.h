#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The toolkit plug-ins that the host registers with the engine, by name and in order.
class PluginRegistry {
public:
    static inline const QString kSecureStorage = QStringLiteral("secure storage");
    static inline const QString kShare = QStringLiteral("share");
    static inline const QString kUrlLauncher = QStringLiteral("URL launcher");

    PluginRegistry();
    ~PluginRegistry();
    PluginRegistry(const PluginRegistry&) = delete;
    PluginRegistry& operator=(const PluginRegistry&) = delete;

    // Registers a plug-in under `name` with the object that implements it (may be none yet).
    // A name registered before is refused (false).
    bool registerPlugin(const QString& name, std::unique_ptr<QObject> plugin = nullptr);
    // The three standard plug-ins, in their fixed order: secure storage, share, URL launcher.
    void registerStandardPlugins();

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
