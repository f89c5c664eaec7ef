#include "shell/reportservices.h"

namespace Korimo::Forms::SvodReport {

namespace {

TSvodReportFactory &Factory() {
    static TSvodReportFactory factory;
    return factory;
}

} // namespace

void RegisterSvodReportFactory(TSvodReportFactory factory) {
    Factory() = std::move(factory);
}

const TSvodReportFactory &SvodReportFactory() {
    return Factory();
}

bool HasSvodReportFactory() {
    return bool(Factory());
}

} // namespace Korimo::Forms::SvodReport
