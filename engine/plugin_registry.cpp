/*
 * Owns named plug-in objects in a vector, whose order gives both the order of names() and the
 * reverse order of release. Lookups are linear.
 */
#include "plugin_registry.h"

PluginRegistry::PluginRegistry() = default;
PluginRegistry::~PluginRegistry() {
    // Later plug-ins may rely on earlier ones: release in reverse order.
    while (!entries_.empty()) entries_.pop_back();
}

bool PluginRegistry::registerPlugin(const QString& name, std::unique_ptr<QObject> plugin) {
    // Refusing repeated names keeps every lookup unambiguous. A refused object is destroyed, since
    // the unique_ptr was taken by value.
    if (!plugin || name.isEmpty() || contains(name)) return false;
    entries_.push_back({name, std::move(plugin)});
    return true;
}

bool PluginRegistry::contains(const QString& name) const {
    for (const Entry& e : entries_)
        if (e.name == name) return true;
    return false;
}

QObject* PluginRegistry::plugin(const QString& name) const {
    for (const Entry& e : entries_)
        if (e.name == name) return e.plugin.get();
    return nullptr;
}

QStringList PluginRegistry::names() const {
    QStringList out;
    for (const Entry& e : entries_) out << e.name;
    return out;
}
