// The two certificate-serial dialogs. frmGetCertificateNo asks, after a
// failed print run, for the serial number of the last certificate kept;
// frmResetMpNo sets the serial number the next print run starts at. Both
// hide rather than unload; Initialise prepares each showing.
#pragma once

#include "Tallyhall/masterpoints/Serials.h"
#include "platform/forms/Form.h"

#include <cstdint>

class frmGetCertificateNo : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmGetCertificateNo(QWidget* parent = nullptr);

    // The answer: the last certificate kept; 0 while none and after Cancel.
    std::int32_t LastCertificateNo = 0;
    std::int32_t MinCertNo = 0;
    std::int32_t MaxCertNo = 0;

    // FirstToPrint is the first serial number of the failed run. When the run
    // took exactly one number, that one is the answer and the dialog need not
    // be shown.
    void Initialise(std::int32_t FirstToPrint);
    void LastCertNo_Change();
    void OK_Click();
    void Cancel_Click();

protected:
    void Form_QueryUnload(int& cancel, int unloadMode) override;

private:
    std::int32_t typed();
    CertificateNoRange range_;
    bool busy_ = false;
};

class frmResetMpNo : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmResetMpNo(QWidget* parent = nullptr);

    void Initialise();
    void tbNextSerial_Change();
    void OK_Click();
    void Cancel_Click();

protected:
    void Form_QueryUnload(int& cancel, int unloadMode) override;

private:
    std::int32_t typed();
    std::int32_t offered_ = 1;
    bool busy_ = false;
};
