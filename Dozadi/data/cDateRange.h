// A date range picked on a dialog: each end shown as a date text in a label,
// an empty label meaning no limit. Gives an SQL condition on the competition
// date and HTML texts of its ends. (Manager's build only.)
#pragma once

#include <string>

class cDateRange {
public:
    // What the range needs of a label: its caption.
    class Label {
    public:
        virtual ~Label() = default;
        virtual std::string Caption() const = 0;
        virtual void SetCaption(const std::string& caption) = 0;
    };
    // The range's view of any label with Caption() and setCaption().
    template <class L>
    class LabelOf : public Label {
    public:
        explicit LabelOf(L* label) : label_(label) {}
        std::string Caption() const override { return label_->Caption(); }
        void SetCaption(const std::string& caption) override { label_->setCaption(caption); }

    private:
        L* label_;
    };

    bool StartSpecified = false;
    double StartDate = 0;
    bool EndSpecified = false;
    double EndDate = 0;

    // An end whose caption reads as a date is specified with that date.
    void GetFromControls(const Label& FromCtl, const Label& ToCtl);
    // Writes each specified end as "d mmm yyyy", an unspecified one as "".
    void SetControls(Label& FromCtl, Label& ToCtl) const;
    std::string WhereClause() const;
    std::string StartAsHTML() const;
    // Today's date when no end is specified.
    std::string EndAsHTML() const;

private:
    static std::string FormatHTMLDate(double date, bool shortMonth);
};
