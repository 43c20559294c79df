// The Script tab's editor widget.
#include "tavrel/editors/script_tab.h"

#include "platform/qt/qt_text.h"
#include "platform/ui_services.h"
#include "tavrel/editors/editor_positions.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrel {

namespace {

// Red is the colour of lines that carry a markbook, and of the marker pictures and the cross on
// the clear button; black is the colour of every other line.
const QColor kMarkRed(255, 0, 0);
const QColor kBlack(0, 0, 0);

// The pictures of the markbook buttons: a red marker, a red marker with an arrow, a marker
// struck through.
QIcon MarkbookIcon(int kind) {
    QPixmap picture(18, 18);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Kind 2 paints a grey marker for the clear button, while kinds 0 and 1 paint a red one. Any
    // other kind also gets a red marker with nothing drawn over it.
    painter.setBrush(kind == 2 ? QColor(150, 150, 150) : kMarkRed);
    // The marker is a flag with a notch cut into its foot: the top edge runs from x 4 to 12, the
    // sides go down to y 15, and the notch rises to (8, 11).
    const QPolygon flag({QPoint(4, 2), QPoint(12, 2), QPoint(12, 15), QPoint(8, 11), QPoint(4, 15)});
    painter.drawPolygon(flag);
    // The 2-pixel pen draws the red cross of kind 2 or the black arrow of kind 1. Kind 0 draws no
    // lines with it.
    QPen pen(kind == 2 ? kMarkRed : QColor(0, 0, 0), 2);
    painter.setPen(pen);
    if (kind == 1) {
        // The arrow points right along y 9 from x 9 to 16, with its two head strokes meeting at
        // (16, 9).
        painter.drawLine(9, 9, 16, 9);
        painter.drawLine(13, 6, 16, 9);
        painter.drawLine(13, 12, 16, 9);
    } else if (kind == 2) {
        painter.drawLine(3, 3, 15, 15);
        painter.drawLine(15, 3, 3, 15);
    }
    return QIcon(picture);
}

// Only these keys get their own EditorKey. Every other key maps to Other, so the model is still
// asked about it, together with its modifiers. G maps whatever modifiers are held: the model
// decides what a plain G or a Ctrl+G does.
EditorKey KeyOf(int key) {
    switch (key) {
    case Qt::Key_Home:
        return EditorKey::Home;
    case Qt::Key_End:
        return EditorKey::End;
    case Qt::Key_Tab:
        return EditorKey::Tab;
    case Qt::Key_F1:
        return EditorKey::F1;
    case Qt::Key_F5:
        return EditorKey::F5;
    case Qt::Key_F6:
        return EditorKey::F6;
    case Qt::Key_F8:
        return EditorKey::F8;
    case Qt::Key_G:
        return EditorKey::G;
    default:
        return EditorKey::Other;
    }
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
    // The parent widget owns the new button, so nothing here deletes it.
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

QToolButton* MakePictureButton(QWidget* parent, const char* name, int kind) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(MarkbookIcon(kind));
    button->setIconSize(QSize(18, 18));
    return button;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// ScriptTextBox

ScriptTextBox::ScriptTextBox(QWidget* parent) : QPlainTextEdit(parent) {}

void ScriptTextBox::keyPressEvent(QKeyEvent* event) {
    // Shift+Enter would put a line separator inside a line; it makes a plain line break here.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & Qt::ShiftModifier)) {
        // The rebuilt event keeps the text and the other modifiers and drops only Shift. It goes
        // straight to the base class, so the KeyDown hook never sees Shift+Enter.
        QKeyEvent plain(QEvent::KeyPress, event->key(), event->modifiers() & ~Qt::ShiftModifier,
                        event->text());
        QPlainTextEdit::keyPressEvent(&plain);
        return;
    }
    // A false answer from the hook swallows the key: it is accepted and the box does nothing with
    // it. With no hook set, the box handles every key itself.
    if (KeyDown && !KeyDown(event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ScriptTextBox::mouseReleaseEvent(QMouseEvent* event) {
    // The base class runs first, so the caret has already moved when the click reaches the model.
    // The test is for equality, so only Ctrl on its own counts, and Ctrl+Shift does not.
    QPlainTextEdit::mouseReleaseEvent(event);
    if (Click) Click(QApplication::keyboardModifiers() == Qt::ControlModifier);
}

// ---------------------------------------------------------------------------------------------
// ScriptTab

ScriptTab::ScriptTab(QWidget* parent) : QWidget(parent) {
    setObjectName("ScriptTab");

    Text_Script = new ScriptTextBox(this);
    Text_Script->setObjectName("Text_Script");
    Text_Script->setUndoRedoEnabled(false); // the tab keeps its own undo ring
    // Wrapping at the widget's width lets one logical line span several visual lines. This is why
    // Shift+Home and Shift+End go through the model's logical line bounds.
    Text_Script->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont scriptFont("Courier New");
    scriptFont.setStyleHint(QFont::Monospace);
    Text_Script->setFont(scriptFont);
    Text_Script->KeyDown = [this](QKeyEvent* event) { return Text_Script_KeyDown(event); };
    Text_Script->Click = [this](bool ctrlHeld) { Text_Script_Click(ctrlHeld); };
    // Fixed black text on white keeps the red and black line colours readable whatever palette the
    // platform gives.
    QPalette editorColours = Text_Script->palette();
    editorColours.setColor(QPalette::Text, kBlack);
    editorColours.setColor(QPalette::Base, Qt::white);
    Text_Script->setPalette(editorColours);

    Pul_OnlyTab = MakeButton(this, "Pul_OnlyTab", QString());
    // This tiny button only hands the focus on to the script box: see eventFilter.
    Pul_OnlyTab->setFixedSize(8, 8);

    Frame_ComandiScript = new QWidget(this);
    Frame_ComandiScript->setObjectName("Frame_ComandiScript");

    Text_Info_Script = new QPlainTextEdit(Frame_ComandiScript);
    Text_Info_Script->setObjectName("Text_Info_Script");
    Text_Info_Script->setReadOnly(true);
    Text_Info_Script->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text_Info_Script->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette infoColours = Text_Info_Script->palette();
    infoColours.setColor(QPalette::Base, QColor(0, 64, 0));
    infoColours.setColor(QPalette::Text, QColor(0, 255, 0));
    Text_Info_Script->setPalette(infoColours);
    // The info box is one text line high plus 12 pixels. Scroll bars are off, so a longer text is
    // cut rather than scrolled.
    Text_Info_Script->setFixedHeight(Text_Info_Script->fontMetrics().height() + 12);

    Label_InfoToolTip = new QLabel(Frame_ComandiScript);
    Label_InfoToolTip->setObjectName("Label_InfoToolTip");
    Label_InfoToolTip->setFrameShape(QFrame::Box);
    Label_InfoToolTip->setAlignment(Qt::AlignCenter);
    Label_InfoToolTip->setWordWrap(true);
    Label_InfoToolTip->setMinimumHeight(Label_InfoToolTip->fontMetrics().height() * 2 + 6);

    Text_SearchScript = new QLineEdit(Frame_ComandiScript);
    Text_SearchScript->setObjectName("Text_SearchScript");
    Pul_SearchScript = MakeButton(Frame_ComandiScript, "Pul_SearchScript", "Find");
    Pul_SearchScriptPrevious = MakeButton(Frame_ComandiScript, "Pul_SearchScriptPrevious", "<");
    Pul_SearchScriptNext = MakeButton(Frame_ComandiScript, "Pul_SearchScriptNext", ">");
    for (QPushButton* arrow : {Pul_SearchScriptPrevious, Pul_SearchScriptNext})
        arrow->setFixedWidth(arrow->fontMetrics().horizontalAdvance("<") + 24);
    Text_Replace = new QLineEdit(Frame_ComandiScript);
    Text_Replace->setObjectName("Text_Replace");
    Pul_Replace = MakeButton(Frame_ComandiScript, "Pul_Replace", "Replace");
    Check_All = new QCheckBox("All", Frame_ComandiScript);
    Check_All->setObjectName("Check_All");

    Label_MarkBook = new QLabel("Markbooks:", Frame_ComandiScript);
    Label_MarkBook->setObjectName("Label_MarkBook");
    Pul_Mark_metti = MakePictureButton(Frame_ComandiScript, "Pul_Mark_metti", 0);
    Pul_Mark_Dopo = MakePictureButton(Frame_ComandiScript, "Pul_Mark_Dopo", 1);
    Pul_Mark_Cancella = MakePictureButton(Frame_ComandiScript, "Pul_Mark_Cancella", 2);
    Pul_Undo = MakeButton(Frame_ComandiScript, "Pul_Undo", "Undo");
    Pul_SaveScript = MakeButton(Frame_ComandiScript, "Pul_SaveScript", "Save");
    Pul_Reload = MakeButton(Frame_ComandiScript, "Pul_Reload", "Reload");

    // Layout: the box with its focus button, then the strip of commands below it.
    auto* editorRow = new QHBoxLayout;
    editorRow->setContentsMargins(0, 0, 0, 0);
    editorRow->setSpacing(2);
    // Only the script box stretches in its row; the focus button keeps its 8 by 8 size at the top.
    editorRow->addWidget(Text_Script, 1);
    editorRow->addWidget(Pul_OnlyTab, 0, Qt::AlignTop);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(Text_SearchScript, 2);
    searchRow->addWidget(Pul_SearchScript);
    searchRow->addWidget(Pul_SearchScriptPrevious);
    searchRow->addWidget(Pul_SearchScriptNext);
    searchRow->addSpacing(12);
    searchRow->addWidget(Text_Replace, 2);
    searchRow->addWidget(Pul_Replace);
    searchRow->addWidget(Check_All);
    searchRow->addSpacing(12);
    searchRow->addWidget(Label_MarkBook);
    searchRow->addWidget(Pul_Mark_metti);
    searchRow->addWidget(Pul_Mark_Dopo);
    searchRow->addWidget(Pul_Mark_Cancella);

    CommandRow = new QHBoxLayout;
    CommandRow->addWidget(Pul_Undo);
    CommandRow->addWidget(Pul_SaveScript);
    CommandRow->addWidget(Pul_Reload);
    // The stretch at the end keeps Undo, Save and Reload at the left of their row.
    CommandRow->addStretch(1);

    auto* strip = new QVBoxLayout(Frame_ComandiScript);
    strip->setContentsMargins(0, 4, 0, 0);
    strip->setSpacing(4);
    strip->addLayout(searchRow);
    strip->addLayout(CommandRow);
    strip->addWidget(Text_Info_Script);
    strip->addWidget(Label_InfoToolTip);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    // The editor row takes all spare height; the command strip keeps its natural height.
    outer->addLayout(editorRow, 1);
    outer->addWidget(Frame_ComandiScript);

    // Events.
    connect(Text_Script->document(), &QTextDocument::contentsChange, this, &ScriptTab::OnContentsChange);
    // textChanged is emitted after contentsChange. So OnContentsChange has already passed the edit
    // to the model when Text_Script_Change applies the deferred fixes and colours.
    connect(Text_Script, &QPlainTextEdit::textChanged, this, &ScriptTab::Text_Script_Change);
    // A caret move and a selection change can both fire for one step. Text_Script_SelChange
    // returns early when the model already holds that selection.
    connect(Text_Script, &QPlainTextEdit::cursorPositionChanged, this, &ScriptTab::Text_Script_SelChange);
    connect(Text_Script, &QPlainTextEdit::selectionChanged, this, &ScriptTab::Text_Script_SelChange);
    connect(Pul_SearchScript, &QPushButton::clicked, this, &ScriptTab::Pul_SearchScript_Click);
    connect(Pul_SearchScriptNext, &QPushButton::clicked, this, &ScriptTab::Pul_SearchScriptNext_Click);
    connect(Pul_SearchScriptPrevious, &QPushButton::clicked, this,
            &ScriptTab::Pul_SearchScriptPrevious_Click);
    connect(Pul_Replace, &QPushButton::clicked, this, &ScriptTab::Pul_Replace_Click);
    connect(Pul_Mark_metti, &QToolButton::clicked, this, &ScriptTab::Pul_Mark_metti_Click);
    connect(Pul_Mark_Dopo, &QToolButton::clicked, this, &ScriptTab::Pul_Mark_Dopo_Click);
    connect(Pul_Mark_Cancella, &QToolButton::clicked, this, &ScriptTab::Pul_Mark_Cancella_Click);
    connect(Pul_Undo, &QPushButton::clicked, this, &ScriptTab::Pul_Undo_Click);
    connect(Pul_SaveScript, &QPushButton::clicked, this, &ScriptTab::Pul_SaveScript_Click);
    connect(Pul_Reload, &QPushButton::clicked, this, &ScriptTab::Pul_Reload_Click);
    // The filters forward the focus, track Show and Hide of the box, select the search text on a
    // click, and catch Ctrl+G on the next-markbook button.
    Text_Script->installEventFilter(this);
    Text_Info_Script->installEventFilter(this);
    Pul_OnlyTab->installEventFilter(this);
    Text_SearchScript->installEventFilter(this);
    Pul_Mark_Dopo->installEventFilter(this);

    // The Show event of the box sets this to true. Until then the model treats the box as hidden.
    model_.Visible = false; // until the box is shown
    // From here on the model calls back TextReplaced, LinesRecoloured, SelectionMoved, InfoChanged
    // and FocusTo on this tab.
    model_.SetView(this);
    // The English captions given above are replaced by the texts from the UI text table.
    SetTexts();
}

ScriptTab::~ScriptTab() {
    // The model is unhooked first, so none of its callbacks can reach the tab while it is being
    // torn down.
    model_.SetView(nullptr);
    // The document outlives nothing of ours, but its signals must not reach a half-destroyed tab.
    disconnect(Text_Script->document(), nullptr, this, nullptr);
    disconnect(Text_Script, nullptr, this, nullptr);
}

void ScriptTab::SetTexts() {
    const auto text = [](int32_t number) { return UiQString(GetUiText(number)); };
    Pul_SearchScript->setText(text(126));
    Pul_Replace->setText(text(637));
    Check_All->setText(text(638));
    Pul_Undo->setText(text(146));
    Pul_SaveScript->setText(text(147));
    Pul_Reload->setText(text(149));
    Label_MarkBook->setText(text(536));
    Pul_Mark_metti->setToolTip(text(537));
    Pul_Mark_Dopo->setToolTip(text(538));
    Pul_Mark_Cancella->setToolTip(text(539));
}

bool ScriptTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text_Script && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        // Show and Hide of the box arrive before isVisible changes for its children: ask after.
        model_.Visible = event->type() == QEvent::Show;
    } else if (event->type() == QEvent::FocusIn) {
        if (watched == Text_Info_Script) {
            // The read-only info box never keeps the focus: clicking or tabbing into it returns
            // the focus to the script.
            Text_Script->setFocus();
        } else if (watched == Pul_OnlyTab && Text_Script->isVisible()) {
            Text_Script->setFocus();
        }
    } else if (watched == Text_SearchScript && event->type() == QEvent::MouseButtonRelease) {
        // Selecting everything on release lets one click followed by typing replace the whole
        // search text.
        Text_SearchScript->selectAll();
    } else if (watched == Pul_Mark_Dopo && event->type() == QEvent::KeyPress) {
        // Ctrl+G leaves the focus on this button: a second Ctrl+G goes on to the next markbook.
        auto* key = static_cast<QKeyEvent*>(event);
        // Only Ctrl with no other modifier counts. Returning true consumes the key, so the button
        // itself never sees it.
        if (key->key() == Qt::Key_G && key->modifiers() == Qt::ControlModifier) {
            model_.KeyDown(EditorKey::G, false, true, false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// From the box to the model

bool ScriptTab::Text_Script_KeyDown(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const EditorKey key = KeyOf(event->key());
    if ((key == EditorKey::Home || key == EditorKey::End) && (modifiers & Qt::ShiftModifier)) {
        // The selection keeps its anchor; its caret end goes to the logical line's start or end,
        // and the box's own Shift+Home or Shift+End extends from there.
        QTextCursor cursor = Text_Script->textCursor();
        // Model positions are offsets into the model's text, and Qt positions are counts of
        // document characters. Each side is converted before it is compared or set.
        const int32_t caret = EditorPositionFromQt(*Text_Script->document(), cursor.position());
        const int32_t target =
            key == EditorKey::Home ? model_.LogicalLineStart(caret) : model_.LogicalLineEnd(caret);
        cursor.setPosition(QtPositionFromEditor(model_, target), QTextCursor::KeepAnchor);
        Text_Script->setTextCursor(cursor);
    }
    // The model's answer becomes the hook's answer: false swallows the key, true lets the box
    // apply it.
    return model_.KeyDown(key, modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier,
                          modifiers & Qt::AltModifier);
}

void ScriptTab::Text_Script_Click(bool ctrlHeld) {
    model_.Click(ctrlHeld);
}

void ScriptTab::OnContentsChange(int position, int removed, int added) {
    // While syncing_ is above zero, the tab itself is writing the model's text into the document.
    // The model already holds that text, so nothing goes back to it.
    if (syncing_ > 0) return;
    const QTextDocument& document = *Text_Script->document();
    const std::string& text = model_.Text();
    const int oldQtLength = model_.QtLength();
    // characterCount includes the document's final paragraph separator, which is why 1 is taken
    // off.
    const int newQtLength = document.characterCount() - 1;
    // While this is set, LinesRecoloured only records lines, and the caret moves that the edit
    // causes are not sent to the model.
    inQtEdit_ = true;
    // For example, with an old length of 10, a report of position 8 with 5 removed gives 13, which
    // is more than 10. The whole text is then compared with the model's text instead.
    if (position < 0 || removed < 0 || added < 0 || position + removed > oldQtLength ||
        position + added > newQtLength || oldQtLength - removed + added != newQtLength) {
        // The document reported a range that does not fit (whole-document changes do): compare.
        QTextCursor all(Text_Script->document());
        all.select(QTextCursor::Document);
        model_.ReplaceDifference(EditorTextFromQt(all.selectedText()), EditOrigin::View);
    } else {
        const int32_t start = EditorPositionFromQt(document, position);
        // The end is found by walking the removed Qt characters through the model's text before
        // ReplaceRange changes it. Computing it after the update would walk through the new text.
        const int32_t end = AdvanceByQtCharacters(text, start, removed);
        QTextCursor piece(Text_Script->document());
        piece.setPosition(position);
        piece.setPosition(position + added, QTextCursor::KeepAnchor);
        const QString inserted = piece.selectedText();
        const std::string bytes = EditorTextFromQt(inserted);
        model_.ReplaceRange(start, end - start, bytes, EditOrigin::View);
        // Inserted characters that the model cannot hold faithfully leave a range to rewrite. The
        // document may not be changed while it reports a change, so the rewrite waits for
        // Text_Script_Change.
        if (!IsFaithfulInEditor(inserted)) {
            fixStart_ = start;
            fixLength_ = static_cast<int32_t>(bytes.size());
        }
    }
    inQtEdit_ = false;
}

void ScriptTab::Text_Script_Change() {
    if (syncing_ > 0) return;
    // A fixStart_ of -1 means no rewrite is pending.
    if (fixStart_ >= 0) {
        // Characters that the script's code page lacks are shown as the "?" they became.
        const int32_t start = fixStart_;
        const int32_t length = fixLength_;
        fixStart_ = -1;
        // Raising syncing_ stops the rewrite from coming back through OnContentsChange as a new
        // edit.
        ++syncing_;
        QTextCursor cursor(Text_Script->document());
        cursor.setPosition(QtPositionFromEditor(model_, start));
        cursor.setPosition(QtPositionFromEditor(model_, start + length), QTextCursor::KeepAnchor);
        cursor.insertText(QtTextFromEditor(
            std::string_view(model_.Text()).substr(static_cast<size_t>(start), static_cast<size_t>(length))));
        --syncing_;
        // The rewritten lines join the pending colour range, so ApplyColours below covers them
        // too.
        dirtyFirst_ = dirtyFirst_ < 0 ? model_.LineIndexAt(start) : dirtyFirst_;
        dirtyLast_ = std::max(dirtyLast_, model_.LineIndexAt(start + length));
    }
    // These are the lines the model recoloured while the document was still reporting its change.
    if (dirtyFirst_ >= 0) {
        const int32_t first = dirtyFirst_;
        const int32_t last = dirtyLast_;
        dirtyFirst_ = dirtyLast_ = -1;
        ApplyColours(first, last);
    }
    // Caret moves during the edit were ignored while inQtEdit_ was set, so the final selection is
    // sent to the model now.
    Text_Script_SelChange();
    // The model is told last, once the box's text, colours and selection match its own.
    model_.TextChanged();
}

void ScriptTab::Text_Script_SelChange() {
    if (syncing_ > 0 || inQtEdit_) return;
    const QTextCursor cursor = Text_Script->textCursor();
    const QTextDocument& document = *Text_Script->document();
    const int32_t start = EditorPositionFromQt(document, cursor.selectionStart());
    const int32_t end = EditorPositionFromQt(document, cursor.selectionEnd());
    // Returning early when the selection is unchanged stops a selection set by SelectionMoved from
    // bouncing back into the model.
    if (start == model_.SelStart() && end - start == model_.SelLength()) return;
    model_.SetSelection(start, end - start, EditOrigin::View);
}

// ---------------------------------------------------------------------------------------------
// From the model to the box

void ScriptTab::TextReplaced(int32_t start, std::string_view removed, std::string_view inserted,
                             EditOrigin origin) {
    // An edit that came from the box is already in the document.
    if (origin == EditOrigin::View) return;
    ++syncing_;
    QTextDocument* document = Text_Script->document();
    const std::string& text = model_.Text();
    // The inserted text is the whole text from position 0, so the model was loaded. The document
    // is rebuilt instead of patched.
    if (start == 0 && inserted.size() == text.size()) {
        document->setPlainText(QtTextFromEditor(inserted)); // a load: everything anew
    } else {
        const int qtStart = QtPositionFromEditor(model_, start);
        // The Qt length is the byte count less one per newline, since each model line break takes
        // one more byte than the document's single separator. For example, removed "ab\r\ncd" is 6
        // bytes with one newline, which gives 5 Qt characters.
        const int qtRemoved = static_cast<int>(removed.size()) -
                              static_cast<int>(std::count(removed.begin(), removed.end(), '\n'));
        QTextCursor cursor(document);
        cursor.setPosition(qtStart);
        cursor.setPosition(qtStart + qtRemoved, QTextCursor::KeepAnchor);
        // insertText makes the document report a change. Because syncing_ is raised,
        // OnContentsChange ignores it.
        cursor.insertText(QtTextFromEditor(inserted));
    }
    --syncing_;
}

void ScriptTab::LinesRecoloured(int32_t first, int32_t last) {
    if (inQtEdit_) {
        // The document may not be changed while it reports a change: recolour when it is done.
        dirtyFirst_ = dirtyFirst_ < 0 ? first : std::min(dirtyFirst_, first);
        dirtyLast_ = std::max(dirtyLast_, last);
        return;
    }
    ApplyColours(first, last);
}

// Gives every character of lines first..last the colour of its line, touching only the lines
// that do not have it already.
void ScriptTab::ApplyColours(int32_t first, int32_t last) {
    // Changing formats makes the document report a change with equal removed and added counts.
    // Raising syncing_ keeps that from being taken as an edit.
    ++syncing_;
    QTextDocument* document = Text_Script->document();
    QTextBlock block = document->findBlockByNumber(std::max(first, 0));
    for (int32_t line = std::max(first, 0); line <= last && block.isValid(); ++line, block = block.next()) {
        const QColor wanted = model_.IsLineRed(line) ? kMarkRed : kBlack;
        bool uniform = true;
        for (auto it = block.begin(); it != block.end() && uniform; ++it) {
            if (it.fragment().charFormat().foreground().color() != wanted) uniform = false;
        }
        // A line is skipped only when every fragment and the block's own format already have the
        // wanted colour. Untouched lines then cause no change to the document.
        if (uniform && block.charFormat().foreground().color() == wanted) continue;
        QTextCharFormat format;
        format.setForeground(wanted);
        QTextCursor cursor(block);
        // The block format colours an empty line and any text typed at its start. Merging sets
        // only the foreground of the existing characters and leaves their other attributes alone.
        cursor.setBlockCharFormat(format);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    }
    --syncing_;
}

void ScriptTab::SelectionMoved() {
    // Raising syncing_ stops the cursor signals that setTextCursor fires from reaching
    // Text_Script_SelChange.
    ++syncing_;
    QTextCursor cursor(Text_Script->document());
    cursor.setPosition(QtPositionFromEditor(model_, model_.SelStart()));
    cursor.setPosition(QtPositionFromEditor(model_, model_.SelStart() + model_.SelLength()),
                       QTextCursor::KeepAnchor);
    Text_Script->setTextCursor(cursor);
    --syncing_;
}

void ScriptTab::InfoChanged() {
    Text_Info_Script->setPlainText(platform::ToQString(model_.InfoText()));
}

void ScriptTab::FocusTo(EditorFocus target) {
    switch (target) {
    case EditorFocus::Editor:
        Text_Script->setFocus();
        break;
    case EditorFocus::MarkPlaceButton:
        Pul_Mark_metti->setFocus();
        break;
    case EditorFocus::MarkNextButton:
        Pul_Mark_Dopo->setFocus();
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Buttons

void ScriptTab::TakeSearchBoxes() {
    // The boxes are read again before every search or replace, so the model uses what they hold
    // now.
    model_.SearchText = platform::FromQString(Text_SearchScript->text());
    model_.ReplacementText = platform::FromQString(Text_Replace->text());
    model_.ReplaceAll = Check_All->isChecked();
}

void ScriptTab::Pul_SearchScript_Click() {
    TakeSearchBoxes();
    // Find, Next and Previous differ only in the flags: true-true, false-true and false-false.
    model_.SearchScript(true, true);
}

void ScriptTab::Pul_SearchScriptNext_Click() {
    TakeSearchBoxes();
    model_.SearchScript(false, true);
}

void ScriptTab::Pul_SearchScriptPrevious_Click() {
    TakeSearchBoxes();
    model_.SearchScript(false, false);
}

void ScriptTab::Pul_Replace_Click() {
    TakeSearchBoxes();
    model_.ReplaceText();
}

void ScriptTab::Pul_Mark_metti_Click() {
    model_.ToggleMarkbook();
}

void ScriptTab::Pul_Mark_Dopo_Click() {
    model_.GoToNextMarkbook();
    // The focus goes back to the box so that the caret is shown at the markbook just reached.
    Text_Script->setFocus();
}

void ScriptTab::Pul_Mark_Cancella_Click() {
    model_.ClearMarkbooks(true);
}

void ScriptTab::Pul_Undo_Click() {
    model_.UndoLastChange();
}

void ScriptTab::Pul_SaveScript_Click() {
    // Without a SaveEditorFile hook the button only returns the focus to the box.
    if (SaveEditorFile) SaveEditorFile();
    Text_Script->setFocus();
}

void ScriptTab::Pul_Reload_Click() {
    // Answering no to the question leaves the program and the undo steps as they were.
    if (!platform::AgreesToLoseWork(GetUiText(296), platform::MsgIcon::Question)) return;
    // A start that stopped short keeps the editor's undo steps with its text.
    if (ReloadProgram && !ReloadProgram()) return;
    // After a reload the undo ring starts empty, and its first step is a snapshot of the reloaded
    // text.
    model_.ResetUndoRing();
    model_.TakeUndoSnapshot();
}

} // namespace tavrel
