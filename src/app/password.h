#pragma once

#include <QString>
#include <cstddef>

namespace data { class Recordset; }

namespace app {

// Employee passwords.
//
// A password is never stored in a form that gives it back. What is kept is a
// salted Argon2id hash (libsodium's crypto_pwhash_str, interactive limits)
// of the password's comparison form: trimmed and upper-cased, so a login
// still ignores the case of letters and blanks typed around the password.
// The hash lives in CatTecnico.uSenhaHash (Text 128, added by the start-up
// upgrade db::Atualiza_SenhaHash). CatTecnico.uSenha (Text 7) no longer
// holds the password: it holds SenhaVazia (" ") for a user without a
// password and SenhaMarcada ("*") for a user who has one, so that code and
// other programs that only ask "has a password?" keep working.
//
// Verification reads only the hash. A row whose uSenha says there is a
// password but whose hash is missing (or unreadable) accepts no password at
// all: it is never treated as "no password".

// Longest password, in characters, after trimming.
inline constexpr int TamanhoMaximoSenha = 7;
// uSenha of a user without a password.
inline constexpr char16_t SenhaVazia[] = u" ";
// uSenha of a user with a password.
inline constexpr char16_t SenhaMarcada[] = u"*";

// The form passwords are compared in: trimmed and upper-cased.
QString normalizaSenha(const QString& typed);

// True when `typed` is no password at all (empty or blanks only).
bool senhaEmBranco(const QString& typed);

// A new salted Argon2id hash of the comparison form of `typed` (a new salt
// every call, so two users with the same password get different hashes).
// Throws std::runtime_error when the hashing library cannot work (out of
// memory).
QString hashSenha(const QString& typed);

// True when `typed`, in its comparison form, is the password `hash` was
// made from. A malformed or empty hash matches nothing.
bool confereHash(const QString& hash, const QString& typed);

// True when the CatTecnico row (the current record of `row`) has a password.
bool temSenha(const data::Recordset& row);

// True when `typed` is the password of the CatTecnico row that is the
// current record of `row`: a blank typed password matches a user without
// one; otherwise the row's hash must verify. Database errors are thrown.
bool senhaConfere(const data::Recordset& row, const QString& typed);

// Sets the password of the CatTecnico row being added or edited in `row`
// (the caller calls update()): a blank `typed` removes the password
// (uSenha " ", no hash); otherwise uSenha gets the marker and uSenhaHash a
// new hash. A password longer than TamanhoMaximoSenha once trimmed is
// refused with data::Error 3163, as the field it once lived in refused it.
void gravaSenha(data::Recordset& row, const QString& typed);

namespace detail {
// The work and memory each new hash takes: libsodium's interactive limits
// unless lowered. Test processes lower them to the library's least, since
// they hash hundreds of passwords; a hash records its own limits, so one
// made with any limits is checked alike.
void setCustoDoHash(unsigned long long operacoes, size_t memoria);
} // namespace detail

} // namespace app
