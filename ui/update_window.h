// UpdateWindow ("骚年，软件有新版啦"): the compulsory update. Leaving it in
// any way ends the application; "下载新版" opens the download page first.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
#include <string>

namespace pelizo {

class UpdateWindow : public QWidget {
    Q_OBJECT
public:
    // `notes` and `number` in code page 936, as read from the configuration file.
    // `downloadUrl`: the page 下载新版 opens.
    UpdateWindow(const std::string& notes, const std::string& number, std::string downloadUrl);
    // The window before its notes are in: `number` as the version check read
    // it, and a line that says the notes are coming.
    UpdateWindow(const std::string& number, std::string downloadUrl);

    // The notes and number of the window's own fetches; when both came back
    // empty, the notes area says they could not be loaded, and 下载新版 stays.
    void setFetched(const std::string& notes, const std::string& number);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void onDownload();
    void showNotes(const QString& text, const std::string& systemText);
    void leave();
    std::string downloadUrl_;
    QLabel* numberLabel_ = nullptr;
    QLabel* notesLabel_ = nullptr;
    QLabel* addressHint_ = nullptr;
    QLineEdit* addressField_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    bool left_ = false;
};

} // namespace pelizo
