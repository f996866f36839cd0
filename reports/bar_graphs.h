// The BAR GRAPHS menu of the reports module: the month charts of the
// categories and of one account, and the on-screen chart of the accounts of
// a category. The arithmetic is in bar_figures.h.
#pragma once
#include "reports/bar_figures.h"

namespace kes {

// The budget mode of the bar graph menus (INCLUDED on entry).
BudgetMode& bar_budget_mode();
void draw_budget_indicator();

// Entry from a MAIN menu: budgets INCLUDED, then the menu.
void enter_bar_graphs();
// The BAR GRAPHS menu; returns on QUIT.
void bar_graphs_menu();

// A month chart to the current output device: on the screen it stays until
// Esc; on printer and disk the output is closed at once. False when it was
// cancelled or abandoned.
bool draw_month_chart(const MonthChart& c);
// INCOME .. NET WORTH of the menu.
void category_item_chart(CategoryItem item);
// The chart of the account at index position `position`; true when it drew
// over the screen.
bool account_bar_chart(int position);
// The ACCOUNT CATEGORIES menu and the chart of one category.
void account_category_menu();
void category_chart_screen(int category);

}  // namespace kes
