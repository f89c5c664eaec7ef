#pragma once

namespace Korimo::Forms::PhoneDetail {

// Registers the call-detail window's kind (no menu command, tab image 3, any number open).
void RegisterPhoneDetailWindow();

} // namespace Korimo::Forms::PhoneDetail
