/*
 * Lets a test run a DocumentTransfer while playing the host itself, over an in-process messenger
 * link. What the transfer sends through its integration arrives at the handler on the other side,
 * which records the call and then lets the test's answer function reply. Small helpers write and
 * read files in the test's folder.
 */
#pragma once

#include "channels/windows_integration.h"
#include "data/transfer/document_transfer.h"
#include "data/ports/windows_integration.h"
#include "support/fake_file_picker.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A DocumentTransfer with a fake picker, a fake host on the shell-integration channel and a
// temporary folder of its own.
class TransferFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Members are initialized in declaration order, so the link has to stay above both ends built
    // from it, and the integration and picker above the transfer.
    MessengerLink link;
    MethodChannel host{link.hostSide(), channels::windows_integration::kName};
    WindowsIntegration integration{link.appSide()};
    std::shared_ptr<FakeFilePicker> picker = std::make_shared<FakeFilePicker>();
    DocumentTransfer transfer{integration, [this] { return temporaryDirectory(); }, picker};
    QList<MethodCall> hostCalls;
    // How the host answers; by default it shows the share sheet.
    std::function<void(const MethodCall&, const MethodResult&)> hostAnswer = [](const MethodCall&,
                                                                               const MethodResult& r) { r.success(); };

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Recorded before it is answered, so an answer function already finds the current call in
        // the list. The function is looked up on each call, so a test may replace it at any time.
        host.setMethodCallHandler([this](const MethodCall& call, const MethodResult& result) {
            hostCalls << call;
            hostAnswer(call, result);
        });
    }

    // Only names the folder; nothing in the fixture creates it.
    QString temporaryDirectory() const { return dir.path() + QStringLiteral("/tmp"); }
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    // Replaces a file of the same name. A subfolder in `name` must already exist, since QFile
    // creates none.
    QString put(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(bytes);
        return file.fileName();
    }

    // The marker tells a file that cannot be opened from an empty one, which gives empty bytes.
    QByteArray contents(const QString& filePath) const {
        QFile file(filePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};
