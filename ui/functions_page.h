// The functions page (功能), which the title strip's second button opens.
#pragma once

#include <QWidget>

namespace pelizo {

class FunctionsPage : public QWidget {
    Q_OBJECT
public:
    explicit FunctionsPage(QWidget* parent = nullptr);
};

} // namespace pelizo
