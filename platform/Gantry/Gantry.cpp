#include "platform/Gantry/Gantry.h"

#include <algorithm>
#include <atomic>
#include <string>

#include <dlfcn.h>

#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

namespace GANTRY {

CRect CRect::Normalized() const {
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

int FontHeightFromPoints(int points, int pixelsPerInch) {
    // Rounded to nearest, halves upward, on the negated height.
    long long num = -static_cast<long long>(points) * pixelsPerInch;
    long long q = num / 72, r = num % 72;
    if (r < 0) {
        r += 72;
        --q;
    }
    return static_cast<int>(2 * r >= 72 ? q + 1 : q);
}

CDibBitmap::CDibBitmap(int width, int height, uint32_t fill)
    : m_width(std::max(0, width)), m_height(std::max(0, height)),
      m_pixels(static_cast<size_t>(m_width) * m_height, fill) {}
CDibBitmap::~CDibBitmap() = default;

IPainter::~IPainter() = default;
IChildHost::~IChildHost() = default;
CChildWindow::~CChildWindow() = default;
IDialogWindow::~IDialogWindow() = default;
IWindowSystem::~IWindowSystem() = default;
IListOwner::~IListOwner() = default;
IListView::~IListView() = default;
CDataExchangeFailure::~CDataExchangeFailure() = default;

void CChildWindow::Attach(IChildHost* host) {
    m_host = host;
    if (host) OnSize();
}

const char* ControlKindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::PushButton: return "PushButton";
        case ControlKind::CheckBox: return "CheckBox";
        case ControlKind::TriStateCheckBox: return "TriStateCheckBox";
        case ControlKind::RadioButton: return "RadioButton";
        case ControlKind::Static: return "Static";
        case ControlKind::StaticImage: return "StaticImage";
        case ControlKind::RichEdit: return "RichEdit";
        case ControlKind::ComboBox: return "ComboBox";
        case ControlKind::ListView: return "ListView";
        case ControlKind::Custom: return "Custom";
    }
    return "?";
}

const SControlTemplate* SDialogTemplate::Find(int id) const {
    for (const auto& c : controls) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

const std::vector<SDialogTemplate>& AllTemplates() {
    static const std::vector<SDialogTemplate> templates = [] {
        std::vector<SDialogTemplate> t;
#define TEMPLATE(name, x, y, cx, cy) t.push_back(SDialogTemplate{name, x, y, cx, cy, {}});
#define CONTROL(id, kind, x, y, cx, cy, style, caption) \
    t.back().controls.push_back(SControlTemplate{id, ControlKind::kind, x, y, cx, cy, style, caption});
#include "platform/Gantry/Templates.def"
#undef TEMPLATE
#undef CONTROL
        return t;
    }();
    return templates;
}

const SDialogTemplate* FindTemplate(std::string_view name) {
    for (const auto& t : AllTemplates()) {
        if (name == t.name) return &t;
    }
    return nullptr;
}

namespace {

std::atomic<IWindowSystem*> g_system{nullptr};

// Sends questions to the backend while one is installed; warnings and traces stay with the
// sink that was there before.
class CQuestionSink : public Mrw::IDiagnosticSink {
public:
    Mrw::IDiagnosticSink* previous = nullptr;
    void OnWarning(const Mrw::CUnicodeString& text) override { previous->OnWarning(text); }
    void OnTrace(const Mrw::CUnicodeString& text) override { previous->OnTrace(text); }
    int OnQuestion(const Mrw::CUnicodeString& text, const Mrw::CUnicodeString& caption, int flags,
                   int defaultAnswer) override {
        IWindowSystem* system = g_system.load(std::memory_order_acquire);
        return system ? system->MessageBox(text, caption, flags, defaultAnswer)
                      : previous->OnQuestion(text, caption, flags, defaultAnswer);
    }
};
CQuestionSink g_questionSink;

}  // namespace

IWindowSystem* SetWindowSystem(IWindowSystem* system) {
    IWindowSystem* old = g_system.exchange(system, std::memory_order_acq_rel);
    if (system && !old) {
        g_questionSink.previous = Mrw::SetDiagnosticSink(&g_questionSink);
    } else if (!system && old) {
        // Put back what was there, unless someone replaced our sink meanwhile.
        Mrw::IDiagnosticSink* current = Mrw::SetDiagnosticSink(g_questionSink.previous);
        if (current != &g_questionSink) Mrw::SetDiagnosticSink(current);
    }
    return old;
}

IWindowSystem* GetWindowSystem() { return g_system.load(std::memory_order_acquire); }

namespace {

// Loads the companion that draws our windows, from this library's own folder, and lets it
// install its backend. Raises "ERR_CANT_LOAD_DLL" naming it when it is missing or refuses.
void LoadCompanion() {
    std::string path = "Gantry.so";
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&LoadCompanion), &info) && info.dli_fname) {
        std::string self = info.dli_fname;
        size_t slash = self.rfind('/');
        if (slash != std::string::npos) path = self.substr(0, slash + 1) + path;
    }
    const Mrw::CUnicodeString name = Mrw::CUnicodeString::FromUtf8(path);
    // Kept loaded for the life of the process: its backend stays installed.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* why = dlerror();
        Mrw::GenerateCheck(Mrw::ERR_CANT_LOAD_DLL, name, Mrw::CUnicodeString::FromUtf8(why ? why : ""));
    }
    using Install = int (*)(char*, int);
    auto install = reinterpret_cast<Install>(dlsym(handle, "LumenGantryInstall"));
    if (!install) {
        Mrw::GenerateCheck(Mrw::ERR_CANT_LOAD_DLL, name, u"It is not the window companion.");
    }
    char reason[256] = {};
    if (!install(reason, sizeof reason)) {
        Mrw::GenerateCheck(Mrw::ERR_CANT_LOAD_DLL, name, Mrw::CUnicodeString::FromUtf8(reason));
    }
}

}  // namespace

IWindowSystem& RequireWindowSystem() {
    IWindowSystem* system = GetWindowSystem();
    if (!system) {
        LoadCompanion();
        system = GetWindowSystem();
        if (!system) {
            Mrw::GenerateCheck(Mrw::ERR_CANT_LOAD_DLL, u"Gantry.so", u"It installed no window system.");
        }
    }
    return *system;
}

void CDataExchange::Fail(int controlId, const Mrw::CUnicodeString& message) {
    if (!message.IsEmpty()) {
        RequireWindowSystem().MessageBox(message, u"Lumen", 0, Mrw::IDOK);
    }
    m_window.SetFocus(controlId);
    throw CDataExchangeFailure(controlId);
}

CDialog::CDialog() = default;
CDialog::~CDialog() = default;

void CDialog::Create(std::string_view templateName, CDialog* parent) {
    const SDialogTemplate* tmpl = FindTemplate(templateName);
    MRW_ASSERT(tmpl != nullptr);
    IWindowSystem& system = RequireWindowSystem();
    m_window = system.CreateDialog(*tmpl, *this, parent && parent->HasWindow() ? parent->m_window.get() : nullptr);
    MRW_ASSERT(m_window != nullptr);
    if (OnInitDialog()) {
        for (const auto& c : tmpl->controls) {
            if (c.style & 1) {
                m_window->SetFocus(c.id);
                break;
            }
        }
    }
}

int CDialog::DoModal(std::string_view templateName, CDialog* parent) {
    Create(templateName, parent);
    int result = m_window->RunModal();
    DestroyWindow();
    return result;
}

void CDialog::EndModalLoop(int result) { Window().EndModal(result); }

void CDialog::DestroyWindow() { m_window.reset(); }

IDialogWindow& CDialog::Window() {
    MRW_ASSERT(m_window != nullptr);
    return *m_window;
}

bool CDialog::UpdateData(bool save) {
    CDataExchange dx(Window(), save);
    try {
        DoDataExchange(dx);
    } catch (const CDataExchangeFailure&) {
        return false;
    }
    return true;
}

bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void CDialog::OnCommand(int id, int code) {
    if (code != 0) return;
    if (id == Mrw::IDOK) OnOK();
    if (id == Mrw::IDCANCEL) OnCancel();
}

void CDialog::OnOK() {
    if (UpdateData(true)) EndModalLoop(Mrw::IDOK);
}

void CDialog::OnCancel() { EndModalLoop(Mrw::IDCANCEL); }

}  // namespace GANTRY
