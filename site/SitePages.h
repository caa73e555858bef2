#pragma once

#include <string>

#include "site/PracticeSite.h"

// The site's page groups; PracticeSite::start registers each once.
void AddLoginPages(PracticeSite& site); // P1 log-in
void AddCommonPages(PracticeSite& site); // P2 top page, favicon
void AddFixturePages(PracticeSite& site); // element pages for the browser driver's tests
void AddListingPages(PracticeSite& site); // listing and relisting pages
void AddPicturePages(PracticeSite& site); // the picture page (added by AddListingPages)
void AddConfirmationPages(PracticeSite& site); // confirmation and completion pages
void AddCategoryPages(PracticeSite& site); // pages of the category commands
void AddSellerListPages(PracticeSite& site); // the seller's three lists with paging
void AddRelistingPages(PracticeSite& site); // item pages with the relist link

// Helpers shared by the page groups.
std::string HtmlEscape(const std::string& text);
// A whole UTF-8 page: doctype, meta charset, title and body.
std::string HtmlPage(const std::string& title, const std::string& body);
// P10, the site's error page.
SiteResponse ErrorPage(const PracticeSite& site, int status, const std::string& message);
SiteResponse HtmlResponse(const std::string& title, const std::string& body, int status = 200);
SiteResponse Redirect(const std::string& location, int status = 302);
