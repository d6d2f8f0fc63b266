#include "client/reports/report_engine.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>

#include <QScopedValueRollback>

#include "client/controls/quoted_text.h"
#include "platform/clock.h"
#include "platform/formats.h"

namespace {

// A data set as a band runs over it: its records and the current one.
struct Cursor {
    QString name;
    std::size_t index = 0;  // its place among the preparation's cursors
    const orvex::RecordsetView* view = nullptr;
    std::size_t count = 0;
    std::size_t row = 0;
    std::size_t firstRow = 0;  // the row it stood on when first named
    int line = 0;
    bool virtualRecords = false;  // a count of empty records, not a data set
};

// The rows a footer's aggregates run over: rows[from..to) of the cursor. The rows are shared, so
// a band written after the layout still sees those its footer closed.
struct Scope {
    Cursor* cursor = nullptr;
    std::shared_ptr<const std::vector<std::size_t>> rows;
    std::size_t from = 0, to = 0;
};

// Where the layout put a band, with everything its texts are computed from: the records every
// data set stood on, the band's own data set, its footer's rows, the page and line numbers.
struct Placement {
    const ReportPage* tpl = nullptr;
    const TOvSecView* band = nullptr;
    double y = 0;
    double height = 0;  // the band's, grown to its texts
    int pageNo = 0, lineThrough = 0;
    const Cursor* cursor = nullptr;
    // Each cursor's row and line, by index: cursorsNamed of them from cursorsFrom in the
    // preparation's list of them.
    std::size_t cursorsFrom = 0, cursorsNamed = 0;
    Scope scope;
};

enum SystemVariable {
    svPage, svDate, svTime, svLine, svLineThrough, svColumn, svCurrent, svTotalPages, svValue, svOperator, svCompany,
    svComment, svReportName, svAuthor, svVMajor, svVMinor, svRelease, svBuild, svReportDate, svLastChange,
};

// The system variables under their names and their designer names; the report's own follow.
// "行 through#" is the running line's designer name in templates written before it had a Chinese one.
const std::pair<const char*, SystemVariable> kSystemVariables[] = {
    {"VALUE", svValue},        {"PAGE#", svPage},         {"页#", svPage},
    {"DATE", svDate},          {"日期", svDate},          {"TIME", svTime},
    {"时间", svTime},          {"LINE#", svLine},         {"行#", svLine},
    {"LINETHROUGH#", svLineThrough}, {"累计行#", svLineThrough}, {"行 THROUGH#", svLineThrough}, {"COLUMN#", svColumn},
    {"列#", svColumn},         {"CURRENT#", svCurrent},   {"当前行#", svCurrent},
    {"TOTALPAGES", svTotalPages}, {"总页数", svTotalPages}, {"OPERATORNAME", svOperator},
    {"操作员名称", svOperator}, {"COMPANY", svCompany},   {"公司名称", svCompany},
    {"REPORTCOMMENT", svComment}, {"REPORTNAME", svReportName}, {"REPORTAUTOR", svAuthor},
    {"VMAJOR", svVMajor},      {"VMINOR", svVMinor},      {"VRELEASE", svRelease},
    {"VBUILD", svBuild},       {"REPORTDATE", svReportDate}, {"REPORTLASTCHANGE", svLastChange},
};

enum ResolvedKind { rkDictionary = 1, rkSystem = 2, rkBandField = 3 };

// A band over a number instead of a data set runs over that many empty records. Every record costs
// prepared objects, so a preparation walks at most this many of them, nested levels counted
// together, and refuses a larger count at once.
constexpr std::uint64_t kMaxVirtualRecords = 100000;

// Variables defined by other variables are computed recursively; a chain deeper than this is
// refused so that a long one cannot exhaust the stack.
constexpr int kMaxVariableDepth = 32;

// A data set that neither a section of the report nor a virtual record count names.
QString missingDataSet(const QString& name) {
    return QStringLiteral("数据集 \"%1\" 不存在").arg(orvex::client::quotedPart(name));
}

class Preparer final : public ExpressionContext, public PageWriter {
public:
    Preparer(std::shared_ptr<const ReportDocument> document, ReportEnvironment environment)
        : keep_(std::move(document)), doc_(*keep_), env_(std::move(environment)), now_(orvex::clock::now().days) {
        for (const ReportVariable& variable : doc_.Variables) {
            dictionaryNames_.push_back(variable.Name);
            try {
                dictionary_.push_back(parseExpression(variable.Expression, &terms_));
            } catch (const ExpressionError& e) {
                throw ReportError(variable.Name, QString::fromStdString(e.what()));
            }
        }
        for (const auto& [name, value] : env_.macroVariables) {
            auto constant = std::make_unique<ExprNode>();
            constant->constant = ReportValue::ofText(value);
            dictionaryNames_.push_back(name);
            dictionary_.push_back(std::move(constant));
        }
        known_.assign(dictionary_.size(), {0, ReportValue{}});
        evaluating_.assign(dictionary_.size(), false);
        for (const ReportPage& page : doc_.Pages)
            for (const TOvSecView& band : page.Bands) {
                compileBandExpression(band, band.Condition);
                compileBandExpression(band, band.Filter);
                for (const TOvMemoView& view : band.Views) {
                    if (view.kind != ViewKind::Memo) continue;
                    try {
                        templates_.emplace(&view, std::make_unique<MemoTemplate>(view.Memo, &terms_));
                    } catch (const ExpressionError& e) {
                        throw ReportError(view.Name, QString::fromStdString(e.what()));
                    }
                }
            }
    }

    // Lays the bands out on the report's pages without computing a text: the pages with their
    // sizes, and where each band goes with what its texts will be computed from. Filters and group
    // conditions are computed, since they decide what goes where.
    void layOut(PreparedReport& out) {
        out_ = &out;
        out.pages.clear();
        placements_.clear();
        cursorsAt_.clear();
        virtualWalked_ = 0;
        held_ = 0;
        pageNo_ = 0;
        lineThrough_ = 0;
        for (const ReportPage& page : doc_.Pages) {
            tpl_ = &page;
            reprint_.clear();
            masterCursor_ = nullptr;
            masterRows_ = std::make_shared<std::vector<std::size_t>>();
            newPage();
            if (const TOvSecView* title = page.findBand(stReportTitle)) output(*title, nullptr, {});
            runMaster();
            if (const TOvSecView* summary = page.findBand(stReportSummary)) output(*summary, masterCursor_, masterScope(0));
            endPage();
        }
        totalPages_ = pageNo_;
        out.heldBytes = held_;
        out_ = nullptr;
        // Asked while laying out only: what it calls need not outlive the layout.
        env_.going = nullptr;
    }

    bool write(std::size_t index, PreparedPage& page, std::size_t held, std::size_t heldElsewhere,
               const std::function<bool()>& stop) override {
        const std::vector<Placement>& placements = placements_.at(index);
        // The page goes on where it stopped: in the band after those written, past its views placed.
        std::size_t view = page.objects.size();
        for (std::size_t done = 0; done < page.bandsWritten; ++done) view -= placements[done].band->Views.size();
        held_ = held + page.heldBytes;
        env_.heldElsewhere = heldElsewhere;
        try {
            for (; page.bandsWritten < placements.size(); view = 0) {
                const Placement& placement = placements[page.bandsWritten];
                restore(placement);
                const bool whole = writeBand(*placement.band, page, view, stop);
                if (whole) ++page.bandsWritten;
                if (!whole || (page.bandsWritten < placements.size() && stop && stop())) {
                    page.heldBytes = held_ - held;
                    return false;
                }
            }
        } catch (...) {
            page.objects = {};
            page.heldBytes = 0;
            page.bandsWritten = 0;
            throw;
        }
        page.objects.shrink_to_fit();
        page.heldBytes = held_ - held;
        return true;
    }

    // ---- ExpressionContext ----

    ReportValue name(const ExprNode& node) override {
        if (env_.onGetValue) {
            ReportValue value;
            if (env_.onGetValue(node.name, value)) return value;
        }
        if (node.resolvedKind < 0) resolveName(node);
        switch (node.resolvedKind) {
            case rkDictionary: {
                // A variable keeps its value while the record, page and band stay: variables that
                // use others twice ("T1=[T2]+[T2]") cost one computation each, not one per use.
                const auto index = static_cast<std::size_t>(node.resolvedIndex);
                auto& [generation, known] = known_[index];
                if (generation == generation_) return known;
                // A variable asked for while its own value is being computed is a cycle; a long
                // chain of distinct variables is not, but its depth is bounded all the same.
                if (evaluating_[index]) throw ExpressionError("变量的定义循环引用: " + orvex::client::quotedPart(node.name).toStdString());
                const QScopedValueRollback depth(depth_, depth_ + 1);
                if (depth_ > kMaxVariableDepth)
                    throw ExpressionError(QStringLiteral("变量 %1 的定义引用的变量层次太深（最多 %2 层）")
                                              .arg(orvex::client::quotedPart(node.name))
                                              .arg(kMaxVariableDepth)
                                              .toStdString());
                const std::uint64_t asked = generation_;
                evaluating_[index] = true;
                ReportValue value;
                try {
                    value = dictionary_[index]->evaluate(*this);
                } catch (...) {
                    evaluating_[index] = false;
                    throw;
                }
                evaluating_[index] = false;
                // Kept only when nothing moved meanwhile (an aggregate walks records and comes back).
                if (asked == generation_) known_[index] = {generation_, value};
                return value;
            }
            case rkSystem: return systemValue(static_cast<SystemVariable>(node.resolvedIndex));
            default: return cellValue(node);
        }
    }

    ReportValue field(const ExprNode& node) override {
        if (node.resolvedKind < 0) {
            Cursor* cursor = node.dataSet.isEmpty() ? bandCursor_ : cursorByName(node.dataSet);
            if (!cursor) throw ExpressionError(missingDataSet(node.dataSet).toStdString());
            resolveField(node, cursor);
            if (node.resolvedKind < 0)
                throw ExpressionError(QStringLiteral("字段 \"%1\" 不存在").arg(orvex::client::quotedPart(node.name)).toStdString());
        }
        return cellValue(node);
    }

    ReportValue aggregate(Aggregate kind, const ExprNode* argument) override {
        Cursor* cursor = scope_.cursor;
        AggregateResult result(kind);
        if (cursor && scope_.rows) {
            const std::size_t keep = cursor->row;
            Cursor* keepBand = bandCursor_;
            bandCursor_ = cursor;
            for (std::size_t i = scope_.from; i < scope_.to; ++i) {
                cursor->row = (*scope_.rows)[i];
                forgetValues();
                if (argument) result.add(totalled(kind, *argument));
                else result.addRow();
            }
            cursor->row = keep;
            bandCursor_ = keepBand;
            forgetValues();
        }
        // A total over no rows (a band outside a footer) is 0, but of a text field it is refused
        // all the same, judged on the record the band stands on (a named data set's current one).
        if (result.empty() && argument &&
            ((argument->op == ExprNode::Name && bandCursor_) || argument->op == ExprNode::Field))
            totalled(kind, *argument);
        return result.result();
    }

private:
    static bool isFieldReference(const ExprNode& node) {
        return node.op == ExprNode::Field || (node.op == ExprNode::Name && node.resolvedKind == rkBandField);
    }

    // The argument's value for a total: a field's text that is no number is refused naming the
    // field, as the total would refuse the text itself.
    ReportValue totalled(Aggregate kind, const ExprNode& argument) {
        ReportValue value = argument.evaluate(*this);
        if (kind == Aggregate::Count || value.kind != ReportValue::Text || !isFieldReference(argument)) return value;
        try {
            value.toNumber();
        } catch (const ExpressionError&) {
            throw ExpressionError(QStringLiteral("字段 \"%1\" 的值 \"%2\" 不是数字，不能用于 %3")
                                      .arg(orvex::client::quotedPart(argument.name), orvex::client::quotedPart(value.text),
                                           QLatin1String(aggregateName(kind)))
                                      .toStdString());
        }
        return value;
    }

    void compileBandExpression(const TOvSecView& band, const QString& text) {
        if (text.trimmed().isEmpty() || bandExpressions_.count(&text)) return;
        try {
            bandExpressions_.emplace(&text, parseExpression(text, &terms_));
        } catch (const ExpressionError& e) {
            throw ReportError(band.Name, QString::fromStdString(e.what()));
        }
    }

    // The values variables keep are for the record, page and band they were computed on.
    void forgetValues() { ++generation_; }

    ReportValue bandExpression(const TOvSecView& band, const QString& text, Cursor* cursor) {
        // A band without an expression gives every row the same value: a group header without a
        // condition holds all the rows as one group.
        const auto found = bandExpressions_.find(&text);
        if (found == bandExpressions_.end()) return {};
        bandCursor_ = cursor;
        forgetValues();
        try {
            return found->second->evaluate(*this);
        } catch (const ExpressionError& e) {
            throw ReportError(band.Name, QString::fromStdString(e.what()));
        }
    }

    void resolveName(const ExprNode& node) {
        for (std::size_t i = 0; i < dictionaryNames_.size(); ++i)
            if (dictionaryNames_[i].compare(node.name, Qt::CaseInsensitive) == 0) {
                node.resolvedKind = rkDictionary;
                node.resolvedIndex = static_cast<int>(i);
                return;
            }
        const QString upper = node.name.toUpper();
        for (const auto& [word, variable] : kSystemVariables)
            if (upper == QString::fromUtf8(word)) {
                node.resolvedKind = rkSystem;
                node.resolvedIndex = variable;
                return;
            }
        if (bandCursor_) resolveField(node, bandCursor_);
        if (node.resolvedKind < 0)
            throw ExpressionError(QStringLiteral("未知的变量或字段 \"%1\"").arg(orvex::client::quotedPart(node.name)).toStdString());
    }

    static void resolveField(const ExprNode& node, Cursor* cursor) {
        if (!cursor->view) return;
        const int field = cursor->view->findField(node.name.toStdString());
        if (field < 0) return;
        const orvex::AdoType type = cursor->view->fields()[static_cast<std::size_t>(field)].type;
        node.resolvedKind = rkBandField;
        node.resolvedSource = cursor;
        node.resolvedIndex = field;
        node.resolvedText = orvex::isTextType(type);
        node.resolvedBoolean = type == orvex::AdoType::adBoolean;
    }

    static ReportValue cellValue(const ExprNode& node) {
        const auto* cursor = static_cast<const Cursor*>(node.resolvedSource);
        if (cursor->row >= cursor->count) return ReportValue::ofVariant(orvex::Variant::null(), node.resolvedText, node.resolvedBoolean);
        try {
            return ReportValue::ofVariant(cursor->view->cellAt(cursor->row, static_cast<std::size_t>(node.resolvedIndex)),
                                          node.resolvedText, node.resolvedBoolean);
        } catch (const ExpressionError& e) {
            // A value the report cannot hold exactly: refused naming its field.
            throw ExpressionError(QStringLiteral("字段 \"%1\" %2").arg(orvex::client::quotedPart(node.name), QString::fromUtf8(e.what())).toStdString());
        }
    }

    ReportValue systemValue(SystemVariable variable) const {
        const ReportInfo& info = doc_.Info;
        switch (variable) {
            case svPage: return ReportValue::ofNumber(pageNo_);
            case svDate: return ReportValue::ofDate(orvex::formats::dateOnly(orvex::DateTime{now_}).days);
            case svTime: return ReportValue::ofText(QString::fromStdString(orvex::formats::isoTime(orvex::DateTime{now_})));
            case svLine: return ReportValue::ofNumber(bandCursor_ ? bandCursor_->line : 0);
            case svLineThrough: return ReportValue::ofNumber(lineThrough_);
            case svColumn: return ReportValue::ofNumber(1);
            case svCurrent: return ReportValue::ofNumber(bandCursor_ ? static_cast<double>(bandCursor_->row + 1) : 0);
            case svTotalPages: return ReportValue::ofNumber(totalPages_);
            case svValue: return ReportValue::ofText({});
            case svOperator: return ReportValue::ofText(env_.operatorName);
            case svCompany: return ReportValue::ofText(env_.company);
            case svComment: return ReportValue::ofText(info.Comment);
            case svReportName: return ReportValue::ofText(info.Name);
            case svAuthor: return ReportValue::ofText(info.Author);
            case svVMajor: return ReportValue::ofText(info.VMajor);
            case svVMinor: return ReportValue::ofText(info.VMinor);
            case svRelease: return ReportValue::ofText(info.VRelease);
            case svBuild: return ReportValue::ofText(info.VBuild);
            case svReportDate: return ReportValue::ofDate(info.Created.days);
            case svLastChange: return ReportValue::ofDate(info.LastChange.days);
        }
        return {};
    }

    Cursor* cursorByName(const QString& name) {
        for (Cursor& cursor : cursors_)
            if (cursor.name == name) return &cursor;
        Cursor cursor;
        cursor.name = name;
        cursor.index = cursors_.size();
        if (const orvex::RecordsetView* view = env_.findDataSet ? env_.findDataSet(name) : nullptr) {
            cursor.view = view;
            cursor.count = view->recordCount();
            cursor.row = cursor.firstRow = view->recNo() > 0 ? view->recNo() - 1 : 0;
        } else if (!name.isEmpty() && name[0] >= '1' && name[0] <= '9') {
            int digits = 0;
            while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
            bool ok = false;
            cursor.count = name.left(digits).toULongLong(&ok);
            if (!ok) cursor.count = std::numeric_limits<std::size_t>::max();  // beyond any bound
            cursor.virtualRecords = true;
        } else {
            return nullptr;
        }
        cursors_.push_back(cursor);
        return &cursors_.back();
    }

    Cursor* bandCursor(const TOvSecView& band) {
        Cursor* cursor = cursorByName(band.DataSet);
        if (!cursor) throw ReportError(band.Name, missingDataSet(band.DataSet));
        if (cursor->virtualRecords && cursor->count > kMaxVirtualRecords) throw tooManyVirtual(band);
        cursor->count = cursor->view ? cursor->view->recordCount() : cursor->count;
        cursor->line = 0;
        return cursor;
    }

    ReportError tooManyVirtual(const TOvSecView& band) const {
        return ReportError(band.Name, QStringLiteral("虚拟数据集 \"%1\" 的记录太多：一个报表最多 %2 条虚拟记录")
                                          .arg(orvex::client::quotedPart(band.DataSet))
                                          .arg(kMaxVirtualRecords));
    }
    // Counts a record of a virtual data set towards the preparation's bound.
    void walk(const TOvSecView& band, const Cursor* cursor) {
        if (cursor->virtualRecords && ++virtualWalked_ > kMaxVirtualRecords) throw tooManyVirtual(band);
    }

    Scope masterScope(std::size_t from) { return {masterCursor_, masterRows_, from, masterRows_->size()}; }

    // ---- Pages and bands ----

    double px(std::int32_t tenths) const { return pixelsOfTenthMm(tenths); }

    void newPage() {
        held_ += sizeof(PreparedPage) + sizeof(std::vector<Placement>);
        PreparedPage page;
        page.size = QSizeF(px(tpl_->Width), px(tpl_->Height));
        page.sizeMm = QSizeF(tpl_->Width / 10.0, tpl_->Height / 10.0);
        page.landscape = tpl_->Landscape;
        page.written = false;
        out_->pages.push_back(std::move(page));
        placements_.emplace_back();
        ++pageNo_;
        y_ = px(tpl_->MarginTop);
        const TOvSecView* footer = tpl_->findBand(stPageFooter);
        bottom_ = px(tpl_->Height - tpl_->MarginBottom) - (footer ? footer->Height : 0);
        pageFrom_ = masterRows_->size();
        if (const TOvSecView* header = tpl_->findBand(stPageHeader)) place(*header, masterCursor_, masterScope(pageFrom_));
        for (const TOvSecView* band : reprint_) place(*band, masterCursor_, {});
        fresh_ = true;
    }

    void endPage() {
        const TOvSecView* footer = tpl_->findBand(stPageFooter);
        if (!footer) return;
        y_ = px(tpl_->Height - tpl_->MarginBottom) - footer->Height;
        place(*footer, masterCursor_, masterScope(pageFrom_));
    }

    void output(const TOvSecView& band, Cursor* cursor, Scope scope) {
        if (env_.going && !env_.going()) throw ReportStopped();
        double height = grownHeight(band, cursor, scope);
        if (!fresh_ && (band.StartNewPage || y_ + height > bottom_)) {
            endPage();
            newPage();
            height = grownHeight(band, cursor, scope);
        }
        place(band, cursor, scope, std::min(height, std::max<double>(band.Height, bottom_ - y_)));
        fresh_ = false;
    }

    // The band's height grown to the tallest value of its memos that show one field or variable
    // ("[name]", as every column of a list does), read as it will be written on the page the band
    // goes to. Only those are read while laying out: what a longer expression computes is left to
    // the page's writing, where its cost and its errors are met, and is marked where it is cut.
    double grownHeight(const TOvSecView& band, Cursor* cursor, const Scope& scope) {
        double height = band.Height;
        if (!env_.memoHeight) return height;
        const QScopedValueRollback keepCursor(bandCursor_, cursor);
        const QScopedValueRollback keepScope(scope_, scope);
        for (const TOvMemoView& view : band.Views) {
            if (view.kind != ViewKind::Memo || !view.Visible || !reachesBottom(band, view) || !templates_.at(&view)->isReference())
                continue;
            try {
                const QString text = memoText(view);
                if (!text.isEmpty())
                    height = std::max(height, view.Top + env_.memoHeight(view, text) + (band.Height - view.Top - view.Height));
            } catch (const ReportError&) {
                // Told when the band is written, as before it grew.
            }
        }
        forgetValues();
        return height;
    }

    // A view that ends at its band's bottom grows with the band; the others keep their place.
    static bool reachesBottom(const TOvSecView& band, const TOvMemoView& view) {
        return view.Height > 0 && view.Top + view.Height >= band.Height - 1;
    }

    // The memo's text as it is written on the page, at the band's records.
    QString memoText(const TOvMemoView& view) {
        const MemoTemplate& memo = *templates_.at(&view);
        if (memo.isLiteral()) return view.Memo;
        forgetValues();
        QString computed, text;
        try {
            memo.evaluate(*this, view.DisplayFormat, computed, text);
        } catch (const ExpressionError& e) {
            throw ReportError(view.Name, QString::fromStdString(e.what()));
        }
        return text;
    }

    // Puts the band at the current line of the page being laid out, with what its texts need.
    void place(const TOvSecView& band, Cursor* cursor, Scope scope, double height = -1) {
        Placement placement;
        placement.tpl = tpl_;
        placement.band = &band;
        placement.y = y_;
        placement.height = height < 0 ? band.Height : height;
        placement.pageNo = pageNo_;
        placement.lineThrough = lineThrough_;
        placement.cursor = cursor;
        placement.cursorsFrom = cursorsAt_.size();
        placement.cursorsNamed = cursors_.size();
        for (const Cursor& each : cursors_) cursorsAt_.emplace_back(each.row, each.line);
        placement.scope = std::move(scope);
        held_ += sizeof(Placement) + placement.cursorsNamed * sizeof(cursorsAt_[0]);
        if (held_ > env_.maxPreparedBytes || env_.heldElsewhere > env_.maxPreparedBytes - held_) throw tooMuchHeld(band.Name);
        y_ += placement.height;
        placements_.back().push_back(std::move(placement));
    }

    // Brings back what the placement's texts are computed from.
    void restore(const Placement& placement) {
        tpl_ = placement.tpl;
        y_ = placement.y;
        grown_ = placement.height - placement.band->Height;
        pageNo_ = placement.pageNo;
        lineThrough_ = placement.lineThrough;
        for (Cursor& cursor : cursors_) {
            const bool named = cursor.index < placement.cursorsNamed;
            const auto& [row, line] = named ? cursorsAt_[placement.cursorsFrom + cursor.index] : std::pair{cursor.firstRow, 0};
            cursor.row = row;
            cursor.line = line;
        }
        bandCursor_ = placement.cursor ? &cursors_[placement.cursor->index] : nullptr;
        scope_ = placement.scope;
        forgetValues();
    }

    // Places the band's objects from its view `from` on with their texts on the page, at the line
    // restored; false when `stop` answered true after a memo with views of the band left to place.
    bool writeBand(const TOvSecView& band, PreparedPage& page, std::size_t from, const std::function<bool()>& stop) {
        const std::size_t first = page.objects.size() - from;
        const double left = px(tpl_->MarginLeft);
        for (std::size_t index = from; index < band.Views.size(); ++index) {
            const TOvMemoView& view = band.Views[index];
            PreparedObject object;
            object.view = &view;
            object.band = &band;
            object.rect = QRectF(left + view.Left, y_ + view.Top, view.Width, view.Height);
            // A grown band's memos that reach its bottom grow with it; a rule along its bottom
            // moves down.
            if (reachesBottom(band, view)) object.rect.setHeight(view.Height + grown_);
            else if (view.Top >= band.Height) object.rect.translate(0, grown_);
            if (view.kind == ViewKind::Memo) {
                forgetValues();
                const MemoTemplate& memo = *templates_.at(&view);
                if (memo.isLiteral()) {
                    object.text = object.computed = view.Memo;
                } else {
                    try {
                        memo.evaluate(*this, view.DisplayFormat, object.computed, object.text);
                    } catch (const ExpressionError& e) {
                        throw ReportError(view.Name, QString::fromStdString(e.what()));
                    }
                    // Built apart, equal texts are kept once.
                    if (!object.text.isSharedWith(object.computed) && object.text == object.computed) object.text = object.computed;
                }
            }
            hold(object);
            page.objects.push_back(std::move(object));
            if (index + 1 < band.Views.size() && stop && stop()) return false;
        }
        if (env_.onBandOutput) env_.onBandOutput(band, page.objects.data() + first, page.objects.size() - first);
        return true;
    }

    // Counts what a placed object keeps towards the preparation's bound: the object and the storage
    // of its texts (characters, header and the allocator's own share), none for a text that shares
    // the memo's written one or the other text's.
    void hold(const PreparedObject& object) {
        const auto storage = [](const QString& text) {
            return sizeof(QArrayData) + 16 + 2 * (static_cast<std::size_t>(text.capacity()) + 1);
        };
        held_ += sizeof(PreparedObject);
        if (!object.text.isSharedWith(object.view->Memo)) held_ += storage(object.text);
        if (!object.computed.isSharedWith(object.view->Memo) && !object.computed.isSharedWith(object.text))
            held_ += storage(object.computed);
        if (held_ > env_.maxPreparedBytes || env_.heldElsewhere > env_.maxPreparedBytes - held_) throw tooMuchHeld(object.view->Name);
    }

    ReportError tooMuchHeld(const QString& name) const {
        const qulonglong bound = env_.maxPreparedBytes >> 20;
        if (env_.heldElsewhere == 0)
            return ReportError(name, QStringLiteral("报表的内容过多：一次准备的页面和文字最多 %1 MB，请减少要打印的记录").arg(bound));
        return ReportError(name, QStringLiteral("报表的内容过多：打开的预览窗口和本次准备的页面和文字合计最多 %1 MB，"
                                                     "打开的预览窗口已占 %2 MB，请关闭不用的预览窗口或减少要打印的记录")
                                          .arg(bound)
                                          .arg(qulonglong{(env_.heldElsewhere + (1 << 20) - 1) >> 20}));
    }

    bool passes(const TOvSecView& band, Cursor* cursor) {
        return band.Filter.trimmed().isEmpty() || bandExpression(band, band.Filter, cursor).toBool();
    }

    void runMaster() {
        const TOvSecView* data = tpl_->findBand(stMasterData);
        if (!data) return;
        Cursor* cursor = bandCursor(*data);
        masterCursor_ = cursor;
        const TOvSecView* header = tpl_->findBand(stMasterHeader);
        std::vector<const TOvSecView*> groupHeaders, groupFooters;
        for (const TOvSecView& band : tpl_->Bands) {
            if (band.Type == stGroupHeader) groupHeaders.push_back(&band);
            if (band.Type == stGroupFooter) groupFooters.push_back(&band);
        }
        if (header) {
            output(*header, cursor, {});
            if (header->ReprintOnNewPage) reprint_.push_back(header);
        }
        std::vector<ReportValue> groupValues(groupHeaders.size());
        std::vector<std::size_t> groupFrom(groupHeaders.size());
        bool started = false;
        // Group footers pair with headers by position, the innermost closing first.
        auto closeGroups = [&](std::size_t from) {
            const std::size_t keep = cursor->row;
            cursor->row = masterRows_->back();
            for (std::size_t i = groupHeaders.size(); i-- > from;)
                if (i < groupFooters.size()) output(*groupFooters[i], cursor, masterScope(groupFrom[i]));
            cursor->row = keep;
        };
        for (std::size_t row = 0; row < cursor->count; ++row) {
            cursor->row = row;
            walk(*data, cursor);
            if (!passes(*data, cursor)) continue;
            std::size_t changed = groupHeaders.size();
            std::vector<ReportValue> values;
            for (std::size_t i = 0; i < groupHeaders.size(); ++i) {
                values.push_back(bandExpression(*groupHeaders[i], groupHeaders[i]->Condition, cursor));
                if (changed == groupHeaders.size() &&
                    (!started || values[i].kind != groupValues[i].kind || values[i].toText() != groupValues[i].toText()))
                    changed = i;
            }
            if (started && changed < groupHeaders.size()) closeGroups(changed);
            for (std::size_t i = changed; i < groupHeaders.size(); ++i) {
                groupValues[i] = values[i];
                groupFrom[i] = masterRows_->size();
                output(*groupHeaders[i], cursor, {});
            }
            started = true;
            ++cursor->line;
            ++lineThrough_;
            output(*data, cursor, {});
            masterRows_->push_back(row);
            runLevel(stDetailHeader);
        }
        if (started) closeGroups(0);
        reprint_.clear();
        if (const TOvSecView* footer = tpl_->findBand(stMasterFooter)) {
            if (!masterRows_->empty()) cursor->row = masterRows_->back();
            output(*footer, cursor, masterScope(0));
        }
    }

    // The detail (from stDetailHeader) or sub-detail (from stSubDetailHeader) level for the
    // current record above it; its header and footer show only when it has records.
    void runLevel(TSecType headerType) {
        const TOvSecView* data = tpl_->findBand(static_cast<TSecType>(headerType + 1));
        if (!data) return;
        Cursor* cursor = bandCursor(*data);
        auto rows = std::make_shared<std::vector<std::size_t>>();
        const TOvSecView* header = tpl_->findBand(headerType);
        for (std::size_t row = 0; row < cursor->count; ++row) {
            cursor->row = row;
            walk(*data, cursor);
            if (!passes(*data, cursor)) continue;
            if (rows->empty() && header) output(*header, cursor, {});
            ++cursor->line;
            ++lineThrough_;
            output(*data, cursor, {});
            rows->push_back(row);
            if (headerType == stDetailHeader) runLevel(stSubDetailHeader);
        }
        const TOvSecView* footer = tpl_->findBand(static_cast<TSecType>(headerType + 2));
        if (footer && !rows->empty()) {
            cursor->row = rows->back();
            output(*footer, cursor, {cursor, rows, 0, rows->size()});
        }
    }

    std::shared_ptr<const ReportDocument> keep_;
    const ReportDocument& doc_;
    ReportEnvironment env_;
    double now_;
    TermBudget terms_;  // the terms every expression of the report takes together
    std::map<const TOvMemoView*, std::unique_ptr<MemoTemplate>> templates_;
    std::map<const QString*, std::unique_ptr<ExprNode>> bandExpressions_;
    std::vector<QString> dictionaryNames_;
    std::vector<std::unique_ptr<ExprNode>> dictionary_;
    std::deque<Cursor> cursors_;
    int depth_ = 0;
    // The variables' values with the generation they were computed in; a change of record, band or
    // page starts a new generation.
    std::vector<std::pair<std::uint64_t, ReportValue>> known_;
    std::vector<bool> evaluating_;  // the variables whose values are being computed
    std::uint64_t generation_ = 1;
    std::uint64_t virtualWalked_ = 0;
    std::size_t held_ = 0;  // the bytes the report holds so far
    std::vector<std::vector<Placement>> placements_;  // by page
    std::vector<std::pair<std::size_t, int>> cursorsAt_;  // the placements' cursors, one after another

    PreparedReport* out_ = nullptr;
    const ReportPage* tpl_ = nullptr;
    Cursor* bandCursor_ = nullptr;
    Cursor* masterCursor_ = nullptr;
    Scope scope_;
    std::shared_ptr<std::vector<std::size_t>> masterRows_;
    std::vector<const TOvSecView*> reprint_;
    std::size_t pageFrom_ = 0;
    double y_ = 0, bottom_ = 0;
    double grown_ = 0;  // what the band being written grew by
    bool fresh_ = true;
    int pageNo_ = 0, totalPages_ = 0, lineThrough_ = 0;
};

}  // namespace

ReportError::ReportError(const QString& memo, const QString& message)
    : std::runtime_error(QStringLiteral("报表对象 %1: %2").arg(orvex::client::quotedPart(memo), message).toStdString()), memoName(memo) {}

PreparedReport ReportEngine::layOut(std::shared_ptr<const ReportDocument> document, ReportEnvironment environment) {
    PreparedReport report;
    report.document = document;
    if (!document || document->empty()) return report;
    report.heldElsewhere = [elsewhere = environment.heldElsewhere] { return elsewhere; };
    auto preparer = std::make_shared<Preparer>(std::move(document), std::move(environment));
    preparer->layOut(report);
    report.writer = std::move(preparer);
    return report;
}

PreparedReport ReportEngine::prepare(std::shared_ptr<const ReportDocument> document, const ReportEnvironment& environment) {
    PreparedReport report = layOut(std::move(document), environment);
    for (std::size_t index = 0; index < report.pages.size(); ++index) report.page(index);
    report.writer.reset();
    return report;
}
