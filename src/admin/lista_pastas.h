#pragma once

#include <QListWidget>
#include <QString>

namespace admin {

// A folder list: the path of the current folder from the root down, one
// entry per folder, then the folders inside it. Enter or a double click on
// an entry opens that folder, which becomes the current one (an entry
// merely highlighted is not). Names are shown as the file system has them.
class ListaPastas : public QListWidget {
    Q_OBJECT

public:
    explicit ListaPastas(QWidget* parent = nullptr);

    QString pasta() const { return pasta_; }
    // Opens `caminho` (an existing folder) as the current folder.
    void definePasta(const QString& caminho);

signals:
    void pastaMudou(const QString& pasta);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void abreItem(QListWidgetItem* item);
    QString pasta_;
};

} // namespace admin
