#pragma once

#include "platform/data/database.h"

#include <QByteArray>
#include <QString>

namespace core {
class HeldFolder;
}
namespace os {
using core::HeldFolder;
}

namespace app {

// The files that a backup or a restore keeps in the data folder while it
// runs, and what the next start does with those that a killed run left.
//
// A restore copies the backup's files into its staging folder and checks
// them; then it writes the mark that the restore is ready, puts the
// database file in place, then the other files, each in one rename, and
// removes the staging folder. A backup writes each copy under its name +
// ".parcial" and renames it once complete; while it runs, a mark in the
// data folder holds the destination folder, and a mark in the destination
// folder vouches for it.

// The staging folder of a restore, inside the data folder.
QString pastaDeRestauracao(const QString& caminhoDados);
// The mark, inside the staging folder, that every file of the restore is
// there and checked: from then on the restore is finished, never undone.
QString marcaRestauracaoPronta(const QString& caminhoDados);
// The mark, in the data folder, of a backup that is running; it holds the
// destination folder.
QString marcaBackupEmCurso(const QString& caminhoDados);
// The mark that a running backup keeps in its destination folder too: only
// a folder holding it is one the next start removes partial copies from.
QString marcaBackupNoDestino(const QString& destino);

// Writes the file `nome` of the held folder `pasta` as a new file with
// `conteudo`, through the folder, and syncs it and the folder; an old file
// or link of that name is removed first, and a link is never written
// through. 3043 when any of it fails.
void gravaMarca(const os::HeldFolder& pasta, const QString& nome, const QByteArray& conteudo);

// True when `nome` is the name of a copy that a backup writes before it is
// complete: a data file's name followed by ".parcial", or the journal of
// such a copy.
bool ehCopiaParcial(const QString& nome);

// Moves the file `nome` of the held folder `de` into the held folder `para`
// in one rename, under the name a file of that folder already has (letters
// of any case), or its own; 3043 when the rename fails.
void movePara(const os::HeldFolder& de, const QString& nome, const os::HeldFolder& para);

// Opens `banco` without waiting for another workstation: one that holds the
// file alone, or holds a lock the opening needs, makes it raise at once.
// The handle's statements then wait for locks as any others do.
data::Database abreSemEsperar(const QString& banco, data::OpenMode modo = data::OpenMode::Shared);

// True when a killed run left in the data folder something for
// limpaSobras to settle: a restore's staging folder, a backup's mark, the
// compaction copy or its journal.
bool haSobras(const QString& caminhoDados);

// At start, before the schema check: when the database file exists and no
// other workstation has it open, takes it alone for a moment and settles
// what a killed run of this program left: a restore that was ready is
// finished (the files it had not yet put in place are moved in), any other
// staging folder is removed (a link or file of its name is removed as it
// is, never followed); the compaction copy and its journal are removed; the
// partial copies of a backup that was running are removed from its
// destination when that folder holds the backup's own mark
// (marcaBackupNoDestino()), whatever folder the data folder's mark names,
// and the marks go. Nothing else is touched; a database in use by another
// workstation leaves everything as it is. Failures are left for a later
// start.
void limpaSobras(const QString& caminhoDados);

} // namespace app
