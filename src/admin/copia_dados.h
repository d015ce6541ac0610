#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace admin {

// The files of the data folder that make up a backup: names matching
// "*.mdb;*.cfg;*.rtf", letters of any case, in name order. Plain files
// only.
QStringList arquivosDeDados(const QString& pasta);

// True when the two paths name the same folder (links and a trailing
// separator make no difference).
bool mesmaPasta(const QString& a, const QString& b);

// Called between the steps of a copy (each file, each chunk of the
// database); tests use it to look at the file from another workstation
// while the copy runs.
using PassoCopia = std::function<void()>;

// Copies the data files of `caminhoDados` into `destino` under their own
// names, replacing older copies there. The database file is copied with the
// engine's online backup, the others as files; each arrives under its name
// only once complete. Throws at the first failure (the files copied before
// it stay).
void copiaBackup(const QString& caminhoDados, const QString& destino, const PassoCopia& passo = {});

// The staging folder of a restore, inside the data folder.
QString pastaDeRestauracao(const QString& caminhoDados);

// Restores the data files found in `origem` into the data folder, which
// this workstation must hold alone. Everything is first copied into the
// staging folder and checked: every ".mdb" file must be a sound database of
// ours (3343 for a foreign file, 3224 for a damaged one). Only then is each
// live file replaced, each in one rename, the database file last. A failure
// before that point leaves the data folder exactly as it was. A staging
// folder left by an interrupted restore is removed first.
void restauraBackup(const QString& caminhoDados, const QString& origem, const PassoCopia& passo = {});

} // namespace admin
