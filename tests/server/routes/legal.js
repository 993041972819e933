'use strict';

// The organization's legal documents, as plain HTML: never sealed, no
// sign-in, the language and the organization code in the query. The terms
// carry a script and an outside link, so a client shows that it runs no
// script and hands links on. A failure is a scope rule (POST /__admin/rules)
// on the document's path.
// GET /api/legal/terms   ?tenantCode&lang
// GET /api/legal/privacy ?tenantCode&lang

const TITLES = {
    terms: { en: 'Terms of Use', 'zh-CN': '使用条款' },
    privacy: { en: 'Privacy Policy', 'zh-CN': '隐私政策' },
};

function escapeHtml(text) {
    return text.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
}

function documentOf(kind, tenantCode, lang) {
    const language = lang === 'zh-CN' ? 'zh-CN' : 'en';
    const title = TITLES[kind][language];
    const organization = escapeHtml(tenantCode || 'veskchat');
    const extra =
        kind === 'terms'
            ? '<script>document.title = "script ran"; window.location = "https://example.com/ran";</script>' +
              '<p>Read more at <a href="https://example.com/legal/more">example.com</a>.</p>'
            : '';
    return (
        `<!DOCTYPE html><html lang="${language}"><head><meta charset="utf-8"><title>${title}</title></head>` +
        `<body><h1>${title}</h1><p>Organization: ${organization}</p><p>Language: ${language}</p>${extra}</body></html>`
    );
}

function legalRoute(kind) {
    return {
        method: 'GET',
        path: `/api/legal/${kind}`,
        handle: (req, res) => {
            const text = Buffer.from(documentOf(kind, req.query.get('tenantCode') ?? '', req.query.get('lang') ?? ''), 'utf8');
            res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Content-Length': text.length });
            res.end(text);
        },
    };
}

module.exports = [legalRoute('terms'), legalRoute('privacy')];
