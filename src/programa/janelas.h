#pragma once

namespace sales { class FrmVendas; }

namespace programa {

// Gives the sale window's menu entries the windows of the other folders:
// registers, receipts and the rest as they exist. The program calls it once
// after creating the window.
void ligaJanelas(sales::FrmVendas& janela);

} // namespace programa
