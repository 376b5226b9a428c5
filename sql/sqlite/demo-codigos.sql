-- Code tables of a demonstration main database: special positions, CHAS/CAPE and
-- capital-goods entries, internal-tax entries of earlier runs, country-tax prefixes.
INSERT INTO CODIGOS_RANCHO (CODIGO, TEXTO, UNIDAD) VALUES
    ('9999.01.00.001R', 'Rancho: provisiones de a bordo para buques', '07'),
    ('9999.01.00.002R', 'Rancho: combustibles y lubricantes de a bordo', '01'),
    ('9999.01.00.003R', 'Rancho: artículos de consumo de la tripulación', '07');
INSERT INTO CODIGOS_SOLICITUDPARTICULAR (CODIGO, TEXTO, UNIDAD) VALUES
    ('9998.00.00.100S', 'Solicitud particular: envíos de pequeño valor', '07'),
    ('9998.00.00.200S', 'Solicitud particular: efectos personales del viajero', '07');
INSERT INTO CODIGOS_TRAM (CODIGO, TEXTO, UNIDAD) VALUES
    ('9997.00.00.010T', 'TRAM: régimen de muestras sin valor comercial', '07'),
    ('9997.00.00.020T', 'TRAM: material publicitario de distribución gratuita', '07');
INSERT INTO CODIGOS_CHAS_CAPE (NCM) VALUES
    ('8473.30.99.910A'),
    ('8473.30.99.100B'),
    ('9027.90.99.200U');
INSERT INTO CODIGOS_BK (NCM) VALUES ('8473'), ('9027.90'), ('01');
INSERT INTO CODIGOS_IP (NCM, Porcentaje, CodOBS) VALUES
    ('8473', 10.5, 1),
    ('8473.30', 0, 2);
-- An entry of another decree stays; a SINDEC entry already there is not added again.
INSERT INTO impuestos_internos (NCM, DECRETO) VALUES
    ('9027.90.99.200U', 'DEC.626/2008'),
    ('8473.30.99.910A', 'SINDEC');
