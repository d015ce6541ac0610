/*
 * Shows a folder as an indented path followed by its subfolders, each row keeping its full path in
 * Qt::UserRole, so that opening a row is just another definePasta() on the stored path.
 */
#include "admin/lista_pastas.h"

#include <QDir>
#include <QKeyEvent>

namespace admin {

ListaPastas::ListaPastas(QWidget* parent) : QListWidget(parent)
{
    connect(this, &QListWidget::itemDoubleClicked, this, &ListaPastas::abreItem);
}

void ListaPastas::definePasta(const QString& caminho)
{
    // Resolves ".." and doubled separators first, so that each part of the split below is a real
    // folder level.
    const QString limpo = QDir::cleanPath(QDir(caminho).absolutePath());
    clear();
    QStringList partes = limpo.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString acumulado = QStringLiteral("/");
    auto* raiz = new QListWidgetItem(QStringLiteral("/"), this);
    raiz->setData(Qt::UserRole, acumulado);
    int nivel = 1;
    for (const QString& parte : partes) {
        // "/srv/dados" gives the rows "/", "srv" and "dados", indented 0, 2 and 4 spaces and
        // holding "/", "/srv" and "/srv/dados".
        acumulado = QDir(acumulado).filePath(parte);
        auto* item = new QListWidgetItem(QString(nivel * 2, QLatin1Char(' ')) + parte, this);
        item->setData(Qt::UserRole, acumulado);
        ++nivel;
    }
    // Must come before the subfolders are added: the last row is still the current folder.
    setCurrentRow(count() - 1);
    for (const QString& dentro : QDir(limpo).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        auto* item = new QListWidgetItem(QString(nivel * 2, QLatin1Char(' ')) + dentro, this);
        item->setData(Qt::UserRole, QDir(limpo).filePath(dentro));
    }
    // Opening the same folder again refreshes the rows without a signal.
    const bool mudou = pasta_ != limpo;
    pasta_ = limpo;
    if (mudou)
        emit pastaMudou(pasta_);
}

void ListaPastas::abreItem(QListWidgetItem* item)
{
    // definePasta() clears the list and so deletes this item; the path is copied out of it first.
    if (item)
        definePasta(item->data(Qt::UserRole).toString());
}

void ListaPastas::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        abreItem(currentItem());
        // Accepted here so that Enter does not go on to the default button of a dialog.
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace admin
