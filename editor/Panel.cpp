// The editor's side of the adjustment panel: the panel's values and history
// live in the PanelController; the runs read them through these.
#include "editor/MainScreenViewController.h"
#include "editor/PanelController.h"
#include "editor/PreviewView.h"
#include "ui_MainScreenViewController.h"

#include <QAbstractButton>

namespace lumivo {

bool MainScreenViewController::imageLoaded() const {
    return owner().selectedImageFile() != nullptr;
}

void MainScreenViewController::setupAdjustParamView() {
    runState_.setExporting(false);
    ui_->vwPreviewContainer->hide();
    for (QWidget* w :
         {static_cast<QWidget*>(ui_->btnExport), static_cast<QWidget*>(ui_->btnShareService),
          static_cast<QWidget*>(ui_->btnSingleMode), static_cast<QWidget*>(ui_->btnSplitMode),
          static_cast<QWidget*>(ui_->btnPreviousStep), static_cast<QWidget*>(ui_->btnNextStep),
          static_cast<QWidget*>(ui_->btnResetSteps)}) {
        w->setEnabled(false);
    }
    view_->updateZoomButtons(false);
    ui_->vwSidebarSetting->hide();
}

} // namespace lumivo
