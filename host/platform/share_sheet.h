#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What a share hands to the chosen target: the properties the sheet shows and the files it sends.
struct SharePackage {
    QString title;
    QString applicationName;
    QString description;
    QStringList storageItems;  // absolute paths
    bool storageItemsReadOnly = false;

    void setStorageItems(QStringList items, bool readOnly) {
        storageItems = std::move(items);
        storageItemsReadOnly = readOnly;
    }
    bool containsStorageItems() const { return !storageItems.isEmpty(); }
};

// The sheet's request for the data of one share, answered while the handler runs.
class ShareDataRequest {
public:
    virtual ~ShareDataRequest() = default;
    virtual SharePackage& data() = 0;
    // The share cannot go on; the sheet shows the text in place of its targets.
    virtual void failWithDisplayText(const QString& text) = 0;
};

// The desktop's share sheet for one window: shown on request, it asks for its package through the
// data-requested handler at once and then offers targets that hand the package's file on.
class ShareSheet {
public:
    using DataRequestedHandler = std::function<void(ShareDataRequest&)>;

    virtual ~ShareSheet() = default;
    void setDataRequestedHandler(DataRequestedHandler handler) { dataRequested_ = std::move(handler); }
    virtual void show() = 0;

protected:
    void requestData(ShareDataRequest& request) {
        if (dataRequested_) dataRequested_(request);
    }

private:
    DataRequestedHandler dataRequested_;
};
