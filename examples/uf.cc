// Uninterpreted functions: f(f(x)) = x with f(x) different from x, then the
// values the model gives to terms.
#include <tallisk/tallisk.h>

#include <iostream>

using namespace tallisk;

int main() {
    Logic logic(QF_UF);
    SMTConfig config;
    MainSolver solver(logic, config, "uf example");

    SRef u = logic.declareUninterpretedSort("U");
    PTRef x = logic.mkVar(u, "x");
    PTRef y = logic.mkVar(u, "y");
    SymRef f = logic.declareFun("f", u, {u});
    PTRef fx = logic.mkUninterpFun(f, {x});
    PTRef ffx = logic.mkUninterpFun(f, {fx});
    PTRef p = logic.mkBoolVar("p");

    solver.insertFormula(logic.mkEq(ffx, x));
    solver.insertFormula(logic.mkNot(logic.mkEq(fx, x)));
    // p holds exactly when y is f(x); y is x or f(x).
    solver.insertFormula(logic.mkEq(p, logic.mkEq(y, fx)));
    solver.insertFormula(logic.mkOr(logic.mkEq(y, x), p));
    solver.insertFormula(logic.mkNot(logic.mkEq(y, x)));

    sstat answer = solver.check();
    std::cout << (answer == s_True ? "sat" : answer == s_False ? "unsat" : "unknown") << '\n';
    if (answer != s_True) return 1;

    std::unique_ptr<Model> model = solver.getModel();
    // Values of sort U are abstract constants: two terms are equal in the
    // model when their values are the same term.
    std::cout << "p = " << logic.pp(model->evaluate(p)) << '\n';
    std::cout << "f(f(x)) = x: " << (model->evaluate(ffx) == model->evaluate(x) ? "yes" : "no") << '\n';
    std::cout << "f(x) = x: " << (model->evaluate(fx) == model->evaluate(x) ? "yes" : "no") << '\n';
    std::cout << "y = f(x): " << (model->evaluate(y) == model->evaluate(fx) ? "yes" : "no") << '\n';

    // f(x) = x as well contradicts the first two assertions.
    solver.insertFormula(logic.mkEq(fx, x));
    std::cout << (solver.check() == s_False ? "unsat" : "not unsat") << '\n';
    return 0;
}
