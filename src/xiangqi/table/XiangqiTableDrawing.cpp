/*
 * Draws the table on each GUI pass from a layout measured afresh, so a changed screen size shows
 * at once. Nothing is drawn before OnCreate or without a Gui.
 */
#include "platform/Services.h"
#include "xiangqi/table/XiangqiBoardView.h"
#include "xiangqi/table/XiangqiLayout.h"
#include "xiangqi/table/XiangqiTable.h"

namespace SorrelDesktop {

void XiangqiTable::OnGui() {
    Platform::Gui* gui = Services().Gui;
    if (!table || gui == nullptr) {
        return;
    }
    const bool android = Services().Application.IsAndroid();
    const XiangqiLayout layout(static_cast<float>(Services().Screen.Width()),
                               static_cast<float>(Services().Screen.Height()), android);
    XiangqiBoardView::Draw(*gui, *table, layout, {font, android, disc});
}

}  // namespace SorrelDesktop
