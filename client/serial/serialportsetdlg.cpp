/*
 * Offers the serial line settings as six drop-down lists and turns list positions back into a
 * configuration. The constructor registers the template and settles what Save will call;
 * OnInitDialog fills the lists and selects the stored values; Chosen reads the positions back. The
 * lists are filled in the order of the kSerial tables that Chosen indexes, so filling and reading
 * must change together. On Save the choice goes to the file, comes back through Load and then
 * reaches apply_.
 */
#include "client/serial/serialportsetdlg.h"

#include <iterator>

#include "client/serial/serialporthandler.h"
#include "client/skin/barskin.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "platform/win/programfolder.h"
#include "ui/toolkit/skincommon.h"

namespace {

// The shared skin's pictures for the combos; the combos keep the scroll bar's handle, so the
// pictures live with the process.
struct ComboImages {
    CBitmap states[4];
    CBitmap scrollbar;
};

// The first call loads the pictures from the skin of its context; later calls return the same
// ones, whatever context they pass. A key without a value leaves its bitmap unloaded.
const ComboImages& SharedComboImages(const ClientContext& context)
{
    static ComboImages images;
    static bool loaded = false;
    if (!loaded) {
        // Set before loading, so a missing picture is not looked for again by the next dialog.
        loaded = true;
        const std::string config = qel::bars::SkinFilePath(context, "public_config.ini");
        // Same order as the SetBitmaps arguments in OnInitDialog: up, down, over, disabled.
        const char* keys[4] = {"ComboImage_Up", "ComboImage_Down", "ComboImage_Over", "ComboImage_Disable"};
        for (int i = 0; i < 4; ++i) {
            const std::string name = qel::toolkit::ReadSkinValue(config, "MainSettings", keys[i]);
            if (!name.empty())
                LoadBitmapFile(qel::bars::SkinFilePath(context, name), &images.states[i]);
        }
        const std::string bar = qel::toolkit::ReadSkinValue(config, "MainSettings", "ScrollbarImage");
        if (!bar.empty())
            LoadBitmapFile(qel::bars::SkinFilePath(context, bar), &images.scrollbar);
    }
    return images;
}

// Position of the first item equal to value, or 0 when there is none, so an unlisted value selects
// the first entry. In the data bits 8, 7, 6, 5 the value 7 gives 1.
template <typename List>
int IndexOf(const List& list, const auto& value)
{
    int i = 0;
    for (const auto& item : list) {
        if (value == item)
            return i;
        ++i;
    }
    return 0;
}

}  // namespace

// The dialog keeps a reference to context, not a copy, so context must outlive it.
CSerialPortSetDlg::CSerialPortSetDlg(const ClientContext& context, CWnd* parent, std::string configFile, Apply apply)
    : CPopDlgFrame(context.Tr("Serial Port Settings"), IDD_SERIAL_PORT_SET, parent, kFrameCloseButton, true),
      configFile_(configFile.empty() ? qel::ProgramFile("Qel_Config.ini") : std::move(configFile)),
      context_(context),
      apply_(std::move(apply))
{
    RegisterTemplate();
    if (!apply_) {
        // The handler is fetched when Save runs, not here, so the dialog uses whichever one the
        // context has by then.
        apply_ = [&context](const SerialPortConfig& config) {
            CSerialPortHandler* handler = context.SerialPortHandler();
            // Without a handler the choice is still written; only the restart is left out.
            if (handler == nullptr)
                return;
            if (config.IsKeyboard())
                handler->Start(config);
            else
                handler->Stop();
        };
    }
}

void CSerialPortSetDlg::RegisterTemplate()
{
    // CBS_DROPDOWNLIST allows no typed text, so a list position is enough to describe a choice.
    const DWORD combo = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    // Six rows 20 dialog units apart, each combo 2 units above its label: 30 and 28 for the port,
    // 130 and 128 for the purpose. A combo's height includes its dropped list, hence 120 for the
    // two long lists and 60 for the short ones.
    RegisterDialogTemplate(IDD_SERIAL_PORT_SET, 196, 176, WS_POPUP | DS_SETFONT,
                           {
                               {"Static", "Serial port", 0xFFFF, 16, 30, 64, 10, dlgitem::kLabel},
                               {"ComboBox", "", IDC_SERIAL_PORT, 84, 28, 96, 120, combo},
                               {"Static", "Baudrate", 0xFFFF, 16, 50, 64, 10, dlgitem::kLabel},
                               {"ComboBox", "", IDC_SERIAL_BAUDRATE, 84, 48, 96, 120, combo},
                               {"Static", "Parity", 0xFFFF, 16, 70, 64, 10, dlgitem::kLabel},
                               {"ComboBox", "", IDC_SERIAL_PARITY, 84, 68, 96, 60, combo},
                               {"Static", "Data Bits", 0xFFFF, 16, 90, 64, 10, dlgitem::kLabel},
                               {"ComboBox", "", IDC_SERIAL_DATABITS, 84, 88, 96, 60, combo},
                               {"Static", "Stop Bits", 0xFFFF, 16, 110, 64, 10, dlgitem::kLabel},
                               {"ComboBox", "", IDC_SERIAL_STOPBITS, 84, 108, 96, 60, combo},
                               {"Static", "Serial Purpose", 0xFFFF, 16, 130, 64, 10, dlgitem::kLabel},
                               {"ComboBox", "", IDC_SERIAL_PURPOSE, 84, 128, 96, 60, combo},
                               {"Button", "Save", IDOK, 40, 152, 50, 14, dlgitem::kTabStop | BS_DEFPUSHBUTTON},
                               {"Button", "Exit", IDCANCEL, 106, 152, 50, 14, dlgitem::kTabStop},
                           });
}

void CSerialPortSetDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Controls(dx, {
                         {IDC_SERIAL_PORT, port_},
                         {IDC_SERIAL_BAUDRATE, rate_},
                         {IDC_SERIAL_PARITY, parity_},
                         {IDC_SERIAL_DATABITS, dataBits_},
                         {IDC_SERIAL_STOPBITS, stopBits_},
                         {IDC_SERIAL_PURPOSE, purpose_},
                         {IDOK, saveButton_},
                         {IDCANCEL, exitButton_},
                     });
}

// The port combo has no case of its own: its id, like any unknown id, ends in the default branch.
CSkinCbx& CSerialPortSetDlg::Combo(UINT id)
{
    switch (id) {
        case IDC_SERIAL_BAUDRATE:
            return rate_;
        case IDC_SERIAL_PARITY:
            return parity_;
        case IDC_SERIAL_DATABITS:
            return dataBits_;
        case IDC_SERIAL_STOPBITS:
            return stopBits_;
        case IDC_SERIAL_PURPOSE:
            return purpose_;
        default:
            return port_;
    }
}

BOOL CSerialPortSetDlg::OnInitDialog()
{
    // Comes first because the members must be attached to their controls, through DoDataExchange,
    // before they are styled and filled.
    CPopDlgFrame::OnInitDialog();
    context_.TranslateDialog(this);
    for (CWinXPButtonST* b : {&saveButton_, &exitButton_}) {
        b->SetRounded(true);
        b->SetSkinColors();
    }
    const ComboImages& images = SharedComboImages(context_);
    const qel::toolkit::SharedSkin& shared = qel::toolkit::GetSharedSkin();
    // The size is in tenths of a point, so 90 means 9 point. The combos receive the font's
    // address, which is why it is a member and not a local.
    font_.CreatePointFont(90, "Arial");
    for (CSkinCbx* box : {&port_, &rate_, &parity_, &dataBits_, &stopBits_, &purpose_}) {
        box->SetBitmaps(images.states[0].m_hObject, images.states[1].m_hObject, images.states[2].m_hObject,
                        images.states[3].m_hObject);
        box->SetScrollbarImage(images.scrollbar.m_hObject);
        box->SetTextFont(&font_);
        box->SetTextColor(shared.fontColor);
    }
    // COM1 lands at position 0, so position and port number differ by one here and in Chosen.
    for (int n = 1; n <= 8; ++n)
        port_.AddString(("COM" + std::to_string(n)));
    for (int rate : kSerialRates)
        rate_.AddString(std::to_string(rate));
    // Only the shown text is translated; Chosen takes the table's own word, so the file does not
    // depend on the language.
    for (const char* parity : kSerialParities)
        parity_.AddString(context_.Tr(parity));
    for (int bits : kSerialDataBits)
        dataBits_.AddString(std::to_string(bits));
    for (const char* stops : kSerialStopBits)
        stopBits_.AddString(stops);
    for (const char* purpose : kSerialPurposes)
        purpose_.AddString(context_.Tr(purpose));

    const SerialPortConfig kept = SerialPortConfig::Load(configFile_);
    // Port 3 selects position 2. This relies on Load giving a port from 1 to 8.
    port_.SetCurSel(kept.port - 1);
    rate_.SetCurSel(IndexOf(kSerialRates, kept.baudRate));
    parity_.SetCurSel(IndexOf(kSerialParities, kept.parity));
    dataBits_.SetCurSel(IndexOf(kSerialDataBits, kept.dataBits));
    stopBits_.SetCurSel(IndexOf(kSerialStopBits, kept.stopBits));
    purpose_.SetCurSel(IndexOf(kSerialPurposes, kept.purpose));
    return TRUE;
}

SerialPortConfig CSerialPortSetDlg::Chosen() const
{
    // GetCurSel gives -1 when nothing is selected; that, or a position past the table, falls back
    // to the first entry, so the table lookups below stay in range.
    auto pick = [](const CSkinCbx& box, int count) {
        const int at = box.GetCurSel();
        return at >= 0 && at < count ? at : 0;
    };
    // The device path is not filled in here; OnSave obtains it by loading the file again.
    SerialPortConfig config;
    config.port = pick(port_, 8) + 1;
    config.baudRate = kSerialRates[pick(rate_, static_cast<int>(std::size(kSerialRates)))];
    config.parity = kSerialParities[pick(parity_, static_cast<int>(std::size(kSerialParities)))];
    config.dataBits = kSerialDataBits[pick(dataBits_, static_cast<int>(std::size(kSerialDataBits)))];
    config.stopBits = kSerialStopBits[pick(stopBits_, static_cast<int>(std::size(kSerialStopBits)))];
    config.purpose = kSerialPurposes[pick(purpose_, static_cast<int>(std::size(kSerialPurposes)))];
    return config;
}

// The order matters: Load can only find the new port's device path once Save has written that
// port.
void CSerialPortSetDlg::OnSave()
{
    const SerialPortConfig chosen = Chosen();
    chosen.Save(configFile_);
    // Read back: the device path belongs to the port chosen.
    apply_(SerialPortConfig::Load(configFile_));
    // Closing comes last, so the new settings have been handed on before a modal caller continues.
    EndDialog(IDOK);
}

// Takes the Save click before the base class sees it, since the usual IDOK handling would close
// the dialog without writing. Other commands, Exit among them, go to the base class.
BOOL CSerialPortSetDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
        OnSave();
        return TRUE;
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}
