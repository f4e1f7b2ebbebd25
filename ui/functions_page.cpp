#include "ui/functions_page.h"

namespace pelizo {

FunctionsPage::FunctionsPage(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("功能")); }

} // namespace pelizo
