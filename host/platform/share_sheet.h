#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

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
};

// The sheet's request for the data of one share, answered while the handler runs.
class ShareDataRequest {
public:
    virtual ~ShareDataRequest() = default;
    virtual SharePackage& data() = 0;
    // The share cannot go on; the sheet shows the text in place of its targets.
    virtual void failWithDisplayText(const QString& text) = 0;
};

// A package as a sheet reads it back from its data-requested handler.
class ShareSheetData : public ShareDataRequest {
public:
    SharePackage& data() override { return package_; }
    void failWithDisplayText(const QString& text) override { failure_ = text; }

    const SharePackage& package() const { return package_; }
    const std::optional<QString>& failure() const { return failure_; }
    // The files the sheet's targets hand on: the package's storage items, none once the handler
    // has failed the request (whatever it put into the package before).
    QStringList handedOnFiles() const { return failure_ ? QStringList() : package_.storageItems; }

private:
    SharePackage package_;
    std::optional<QString> failure_;
};

// The desktop's share sheet for one window: shown on request, it asks for its package through the
// data-requested handler at once and then offers targets that hand the package's file on.
class ShareSheet {
public:
    using DataRequestedHandler = std::function<void(ShareDataRequest&)>;
    // Gets the sentence of a target that failed where the sheet could no longer say so: its
    // program ended with a failure after the sheet had closed, counting it as done.
    using TargetFailedHandler = std::function<void(const QString& sentence)>;

    virtual ~ShareSheet() = default;
    void setDataRequestedHandler(DataRequestedHandler handler) { dataRequested_ = std::move(handler); }
    void setTargetFailedHandler(TargetFailedHandler handler) { targetFailed_ = std::move(handler); }
    virtual void show() = 0;

    // What a sheet has to offer when it asks `handler` for its package, as it does on opening.
    static ShareSheetData readPackage(const DataRequestedHandler& handler) {
        ShareSheetData data;
        if (handler) handler(data);
        return data;
    }

protected:
    ShareSheetData readPackage() const { return readPackage(dataRequested_); }

    void requestData(ShareDataRequest& request) {
        if (dataRequested_) dataRequested_(request);
    }

    void reportTargetFailed(const QString& sentence) {
        if (targetFailed_) targetFailed_(sentence);
    }

private:
    DataRequestedHandler dataRequested_;
    TargetFailedHandler targetFailed_;
};
