#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace admin {

// The files of the data folder that make up a backup: names matching
// "*.mdb;*.cfg;*.rtf", letters of any case, in name order, but for the
// compaction copy of table maintenance, which is no file of the user's.
// Plain files only.
QStringList arquivosDeDados(const QString& pasta);

// The tables that a database file must hold to be taken as the shop's.
QStringList tabelasDaLoja();

// True when the two paths name the same folder, found by its device and
// inode (links, a second mount of the folder and a trailing separator make
// no difference).
bool mesmaPasta(const QString& a, const QString& b);

// Called between the steps of a copy (each file, each run of the
// database's pages, inside the one read of it that the copy makes, so it
// must not write to the database); tests use it to look at the file from
// another workstation while the copy runs.
using PassoCopia = std::function<void()>;

// The mark, in a backup folder, of a backup that was putting its files in
// place and did not finish: the folder holds files of two backups, and a
// restore refuses it. The next backup into the folder removes it.
QString marcaBackupIncompleto(const QString& pasta);

// Copies the data files of `caminhoDados` into `destino` under their own
// names, replacing older copies there. Each file is first copied whole
// beside its older copy (under its name + ".parcial", synced): the database
// file in one read of it (its committed pages, byte for byte) and checked
// whole, the others as files. A failure meanwhile (a full disk) removes those copies and throws,
// leaving the older backup as it was. Then the folder is marked
// (marcaBackupIncompleto()), each copy renamed over its older one, the
// folder synced and the mark removed; a backup stopped among the renames
// leaves the mark, and never a mix that a restore would take. A destination
// inside the data folder reached through a link there is refused (3044);
// the marks and copies are always new files, never written through a link.
// A file of the data folder other than the database that has another name
// besides its own (a hard link, which may lead to another user's file) is
// left out: the files left out, by their paths, are returned.
QStringList copiaBackup(const QString& caminhoDados, const QString& destino, const PassoCopia& passo = {});

// What the clerk is told of the files a backup left out (copiaBackup()),
// empty when there is none.
QString arquivosDeixadosDeFora(const QStringList& arquivos);

// The staging folder of a restore, inside the data folder.
QString pastaDeRestauracao(const QString& caminhoDados);

// True when `pasta` is the staging folder of a restore or a folder inside it.
bool ehPastaDeRestauracao(const QString& caminhoDados, const QString& pasta);

// Restores the data files found in `origem` into the data folder, which
// this workstation must hold alone. Everything is first copied into the
// staging folder and checked: the database file must be a sound database of
// ours holding every table of the shop (3343 for a foreign file, 3224 for a
// damaged or shortened one, 3078 for a missing table); the other files are
// taken as they are. Only then is the database file put in place, then each
// other file, each in one rename, every file they replace kept until the
// new database has opened for writing and answered and every other file is
// in place. A failure at any step leaves the data folder exactly as it was
// (those already put in place are put back) and no staging folder; a kill
// after the database is in place is finished by the next start
// (app::limpaSobras()). A staging folder left by an
// interrupted restore is removed first (a link of its name as a link, never
// what it points to); the staging folder itself, a folder of an unfinished
// backup (marcaBackupIncompleto()), and a folder inside the data folder
// reached through a link there, are refused as `origem` (3044).
void restauraBackup(const QString& caminhoDados, const QString& origem, const PassoCopia& passo = {});

// The restore the start offers when its database cannot be repaired:
// restauraBackup() with the database held by this workstation alone for
// its whole length.
void restauraNaPartida(const QString& caminhoDados, const QString& origem);

} // namespace admin
