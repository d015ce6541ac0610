#pragma once

#include "ui_FrmVendas.h"
#include "ui_FrmVendasPainel.h"

namespace sales {

// The sale window's widgets: its frame, menus and start panel, made with
// the window, and its working panels (the sale, the item entry, the
// change, the instalments and the searches), made when first needed.
struct FrmVendasUi : ::Ui::FrmVendas, ::Ui::FrmVendasPainel {};

} // namespace sales
