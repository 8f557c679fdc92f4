// Incremental linear real arithmetic: frames with push and pop, checks under
// assumptions, and exact rational values from the model.
#include <tallisk/tallisk.h>

#include <iostream>
#include <memory>

using namespace tallisk;

namespace {

char const* text(sstat s) { return s == s_True ? "sat" : s == s_False ? "unsat" : "unknown"; }

} // namespace

int main() {
    ArithLogic logic(QF_LRA);
    SMTConfig config;
    MainSolver solver(logic, config, "lra example");

    PTRef x = logic.mkRealVar("x");
    PTRef y = logic.mkRealVar("y");
    PTRef z = logic.mkRealVar("z");
    auto num = [&](long n, long d) { return logic.mkRealConst(FastRational(n, d)); };

    // 3x + 2y = 5 and x - y = 1/2: exactly x = 6/5, y = 7/10.
    solver.insertFormula(logic.mkEq(logic.mkPlus(logic.mkTimes(num(3, 1), x), logic.mkTimes(num(2, 1), y)), num(5, 1)));
    solver.insertFormula(logic.mkEq(logic.mkMinus(x, y), num(1, 2)));
    std::cout << "base: " << text(solver.check()) << '\n';

    solver.push();
    solver.insertFormula(logic.mkGt(y, num(1, 1)));
    std::cout << "with y > 1: " << text(solver.check()) << '\n';
    solver.pop();
    std::cout << "after pop: " << text(solver.check()) << '\n';

    // Assumptions hold for one check only.
    std::cout << "assuming x < 1: " << text(solver.checkAssuming({logic.mkLt(x, num(1, 1))})) << '\n';
    PTRef zDef = logic.mkEq(z, logic.mkMinus(logic.mkTimes(num(2, 1), x), y));
    std::cout << "assuming z = 2x - y: " << text(solver.checkAssuming({zDef})) << '\n';

    std::unique_ptr<Model> model = solver.getModel();
    for (PTRef v : {x, y, z}) {
        FastRational const& value = logic.getNumConst(model->evaluate(v));
        std::cout << logic.pp(v) << " = " << value.get_str() << '\n';
    }
    return 0;
}
