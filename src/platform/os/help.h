#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QTextBrowser;

// The program's help: HTML pages shown by topic in a help window.
//
// A topic is the name of a page without ".html" ("index", "vendas"), with an
// optional "#anchor". Pages are looked for, in order, in:
//   <program folder>/help/   pages installed beside the program;
//   :/help/                  pages compiled into the program (add them to a
//                            Qt resource with the prefix "/help");
//   :/quelvo/os/help/        this library's minimal contents page, so help
//                            always opens.
// The contents topic is "index". Links between pages are relative file names
// and resolve across these folders; web links open in the browser.
namespace os {

inline constexpr char HelpContentsTopic[] = "index";

QStringList helpSearchPaths();

// The page file of a topic, or empty when no folder holds it.
QString findHelpPage(const QString& topic);

// A window that shows help pages: a page area, and "Conteúdo" (F1),
// "Voltar" (Alt+Left), "Avançar" (Alt+Right); Esc closes it. Its title is the
// page's title.
class HelpWindow : public QWidget {
public:
    explicit HelpWindow(QWidget* owner = nullptr);

    // Shows the topic's page; when there is none, shows the contents and
    // answers false.
    bool showTopic(const QString& topic);
    void showContents();

    // The topic of the page shown ("index", "vendas").
    QString currentTopic() const;
    QTextBrowser* browser() const { return browser_; }

private:
    void updateTitle();
    QTextBrowser* browser_;
};

// The one help window of the program. setHelpOwner names the window that
// owns it (the main window; the help window closes with it); showHelp opens
// the help window on a topic (empty: the contents), raising it when it is
// open already; closeHelp closes it.
void setHelpOwner(QWidget* owner);
bool showHelp(const QString& topic = {});
void closeHelp();

// The open help window, or nullptr.
HelpWindow* currentHelpWindow();

} // namespace os
