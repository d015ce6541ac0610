#pragma once

// Texts and small helpers the sale window's source files share.

#include <QKeyEvent>
#include <QString>
#include "app/titulo.h"

namespace data { class Recordset; class Value; }

namespace sales::interno {

inline const QString kTitulo = app::titulo();
inline const QString kSemProdutos = QStringLiteral("Não existem produtos vendidos !");
inline const QString kDataVazia = QStringLiteral("__/__/____");

inline bool ehEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

// Re-reads a binding and seeks one key on `indice`: whether it was found.
bool achaNaTabela(data::Recordset& rs, const QString& indice, const data::Value& chave);

} // namespace sales::interno
