// CPictureManagerDlg: the "PictureManager" window that opens after a snapshot. It shows the
// picture just taken with its details; the operator picks a capture reason and types a remark,
// and OK (or Enter) files the picture in the local database as a picture row, where the picture
// query finds it. Modal, made on the stack by the snapshot commands. UI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/localdb/localdatabase.h"
#include "client/pictures/pictureskin.h"
#include "client/pictures/picturestatic.h"
#include "client/services/pictureitem.h"
#include "client/shell/clientcontext.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/skinedit.h"

enum PictureManagerControl : UINT {
    IDD_PICTURE_MANAGER = 256,
    IDC_PICMGR_PICTURE = 1495,
    IDC_PICMGR_DEVICE = 1012,
    IDC_PICMGR_CHANNEL = 1015,
    IDC_PICMGR_DATE = 1013,
    IDC_PICMGR_OPERATOR = 1016,
    IDC_PICMGR_SIZE = 1014,
    IDC_PICMGR_TIME = 1017,
    IDC_PICMGR_REASON = 1496,
    IDC_PICMGR_REMARK = 1497,
    IDC_PICMGR_OK = 1424,
    IDC_PICMGR_CANCEL = 1306,
    IDC_PICMGR_DELETE = 1293,
    IDC_PICMGR_LIST_GROUP = 1498,
    IDC_PICMGR_LIST = 1499,
};

class CPictureManagerDlg : public CPopDlgFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPictureManagerDlg)
    static constexpr int kMaxRemarkChars = 20;

    // What the dialog asks of the rest of the client: the filing of a row and the translation;
    // the context gives the language of the dialog's own texts and the skin (none: as they are).
    struct Services {
        std::function<int(const LOCAL_FILE_INFO& record)> saveRecord;
        Translator translate;
        const ClientContext* context = nullptr;
    };
    // The context's live-video handler files the row (SaveLocalFileRecord).
    static Services DefaultServices(const ClientContext& context);

    CPictureManagerDlg(CWnd* parent, Services services);
    ~CPictureManagerDlg() override;
    static void RegisterTemplate();

    void AddPictureItem(const PICTURE_ITEM& item) { items_.push_back(item); }
    // Shows the item at index (-1 clears the picture and the boxes; an index without an item
    // does nothing).
    void ShowItem(int index);
    // Files the first item with the boxes' values; the dialog then ends with OK.
    void OnSave();

    BOOL PreTranslateMessage(MSG* msg) override;

    CSkinCbx& ReasonCombo() { return reason_; }
    CEditEx& RemarkEdit() { return remark_; }
    CPictureStatic& Picture() { return picture_; }
    std::string BoxText(UINT id) const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnOK() override { OnSave(); }

private:
    Services services_;
    std::vector<PICTURE_ITEM> items_;
    CPictureSkin skin_;
    CPictureStatic picture_;
    CEditEx device_, channel_, date_, operator_, size_, time_, remark_;
    CSkinCbx reason_;
    CWinXPButtonST ok_, cancel_, delete_;
    CButton listGroup_;
    CListCtrlEx list_;
};
