#pragma once

#include "platform/core/convert.h"

#include <QAnyStringView>
#include <QString>

// Brazilian formats of numbers and dates, fixed in the program rather than
// taken from the workstation's locale: the decimal mark is ",", thousands
// are grouped with ".", money is "R$ 1.234,56", dates are "dd/mm/yyyy".
//
// format() takes a value and either a named format or a pattern.
//
// Named formats (any case): "Currency" ("R$ 1.234,56"; negative
// "-R$ 1.234,56"; always a plain blank after "R$"), "General Number" (every
// decimal the value needs, no grouping: "1234,5"), "Fixed" ("0.00"),
// "Standard" ("#,##0.00"), "Percent" ("0.00%"), "Yes/No" ("Sim"/"Não"),
// "True/False" ("Verdadeiro"/"Falso"), "On/Off" ("Ativado"/"Desativado"),
// "General Date", "Short Date" ("dd/mm/yyyy"), "Medium Date" ("dd-mmm-yy"),
// "Long Date" ("terça-feira, 5 de março de 2024"), "Short Time" ("hh:nn"),
// "Medium Time" ("hh:nn"), "Long Time" ("hh:nn:ss").
//
// Number patterns: "0" a digit always shown, "#" a digit shown only when
// significant, "." the decimal mark (shown as ","; shown even when no digit
// follows it), "," between digit places the thousands grouping (shown as
// "."), "," right before the decimal mark divides by 1000, "%" multiplies by
// 100 and is shown. An integer part needs at least as many digits as there
// are places from its leftmost "0" ("0#.00" shows 5 as "05,00"); digits that
// do not fit go into the leftmost place. Decimals round half away from zero
// on the value's decimal form to 15 significant digits (2,345 with "0.00" is
// "2,35"). Other characters, text in double quotes and a character after "\"
// are shown as they are. Up to three sections "positive;negative;zero": a
// negative value with no section of its own is shown with "-" in front,
// unless it rounds to zero. Exponent forms ("0.00E+00") are not supported.
//
// Date patterns: d dd (day), ddd dddd (weekday "ter", "terça-feira"),
// ddddd (short date), dddddd (long date), w (weekday number, Sunday = 1),
// m mm (month), mmm mmmm (month "mar", "março"), q (quarter), y (day of the
// year), yy yyyy (year), h hh (hour 0-23), n nn (minute), s ss (second),
// "/" and ":" as they are. "m" or "mm" right after an hour means minutes
// ("hh:mm"). Letters are read without regard to case. 12-hour forms (AM/PM)
// are not supported.
//
// An empty pattern shows a number as "General Number" and a date as
// "General Date" (the date, then the time when there is one). A number given
// to a date pattern counts as days since core::dayZero(); a date given to a
// number pattern counts the same way.
namespace os {

QString format(double value, QAnyStringView pattern = {});
QString format(const core::DateTime& value, QAnyStringView pattern = {});
QString format(const QDate& value, QAnyStringView pattern = {});

// Text as a number or date, as the user sees it: text that reads as a pt-BR
// number (core::parseNumber) or date (core::parseDateTime) is formatted as
// that value; other text, and any text with an empty pattern, comes back
// unchanged.
QString format(QStringView text, QAnyStringView pattern);

// Month (1-12) and weekday (Qt's numbering, Monday = 1 ... Sunday = 7) names
// in Portuguese, lower case: "março", "mar", "terça-feira", "ter".
QString monthName(int month, bool abbreviated = false);
QString weekdayName(int dayOfWeek, bool abbreviated = false);

// `value` rounded to `decimals` places, a half away from zero, judged on its
// decimal form to 15 significant digits (2.345 → 2.35, -0.125 → -0.13).
double roundHalfAway(double value, int decimals);

// A masked field's text as it goes to paper: the stored picture of a field
// where nothing was typed ("(______)____-____", "_____-___": no letter or
// digit) prints blank; any other text comes back unchanged.
QString textoImpresso(const QString& mascarado);

} // namespace os
