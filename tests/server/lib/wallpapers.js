'use strict';

// The chat wallpaper library and the organization chat background, kept per
// test scope so that tests running side by side never see each other's:
// a scope without a library of its own sees the built-in one.

const store = require('./chat_store');

const perData = new WeakMap();

function scopesOf(state) {
    let entry = perData.get(state.data);
    if (!entry) {
        entry = { libraries: new Map(), backgrounds: new Map() };
        perData.set(state.data, entry);
    }
    return entry;
}

function libraryOf(state, scope) {
    return scopesOf(state).libraries.get(scope) ?? store.storeOf(state).wallpapers;
}

// The items as given, except that { fileId } names a stored file as the
// url "/api/files/{fileId}".
function setLibrary(state, scope, items) {
    const library = items.map((item) => {
        if (!item || typeof item !== 'object' || item.fileId === undefined) return item;
        const { fileId, ...rest } = item;
        return { ...rest, url: `/api/files/${fileId}` };
    });
    scopesOf(state).libraries.set(scope, library);
    return library;
}

function backgroundOf(state, scope) {
    return scopesOf(state).backgrounds.get(scope) ?? null;
}

function setBackground(state, scope, url) {
    scopesOf(state).backgrounds.set(scope, typeof url === 'string' && url !== '' ? url : null);
}

// Removes the item from the scope's library; every conversation that used it
// goes back to the default. Answers the ids of the conversations changed.
function withdraw(state, scope, wallpaperId) {
    const library = [...libraryOf(state, scope)].filter((item) => item?.id !== wallpaperId);
    scopesOf(state).libraries.set(scope, library);
    const changed = [];
    for (const conversation of store.storeOf(state).conversations.values()) {
        if (conversation.wallpaperId !== wallpaperId) continue;
        conversation.wallpaperId = null;
        conversation.wallpaperUrl = null;
        changed.push(conversation);
    }
    return changed;
}

module.exports = { libraryOf, setLibrary, backgroundOf, setBackground, withdraw };
