#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// The 64 px bar at the top of a pushed page: the back arrow ("Natrag", "page-back") and the page's
// title ("page-title", plain text), with room after the title for the page's own buttons.
struct PageAppBar {
    QWidget* bar = nullptr;
    QHBoxLayout* row = nullptr;
    QPushButton* back = nullptr;
    QLabel* title = nullptr;
};

PageAppBar makePageAppBar(const QString& title, QWidget* parent, int rightMargin = 16);
